// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
class QWidget;

// The file-open dialog that picks a data folder by its marker file
// Document.PDP. Returns the folder (the picked name less its last 12
// characters, trimmed, so it keeps its trailing separator), or an empty
// text when the dialog was cancelled.
QString pickMarkerFolder(QWidget *parent, const QString &startFolder = {});
