// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen-reader interfaces of our own, where Qt's own would mislead: a
// drop-down list named by its label (Qt names it by the item it shows on
// this platform, so a list of field names was read as
// "Document_Code_ISBN"), and a tab bar named by its own name whose page
// tabs say which is selected (Qt names the bar by the tab shown and, in the
// Qt this program is built with, leaves the selection out).

namespace Accessibility {

// Makes every QComboBox made afterwards read its accessible name (the item
// shown when it has none), the item shown being its value, and every QTabBar
// read as a page tab list as above. Installing again does nothing.
void install();

} // namespace Accessibility
