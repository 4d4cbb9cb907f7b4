// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen-reader interfaces of our own, where Qt's own would mislead: a
// drop-down list named by its label (Qt names it by the item it shows on
// this platform, so a list of field names was read as
// "Document_Code_ISBN"), and clickable labels that act as page tabs.

class QLabel;

namespace Accessibility {

// Makes every QComboBox made afterwards read its accessible name (the item
// shown when it has none), the item shown being its value; and the labels
// marked by setPageTab() read as page tabs. Installing again does nothing.
void install();

// The label is read as a page tab named by its accessible name, selected
// while its page is shown; the screen reader's press clicks it. Marked as
// soon as it is made, before its name is set.
void setPageTab(QLabel *tab, bool selected);

} // namespace Accessibility
