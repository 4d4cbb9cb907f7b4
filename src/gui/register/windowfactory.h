// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows the main window opens are made here, so that tests can put
// their own in place of any of them; only the help window and the backup's
// progress are made where they are shown.

#include <QDialog>
#include <memory>

class MainWindow;

enum class WindowKind {
    AddEntry,          // Add Entry (AddDoc)
    Calendar,          // the calendar (frmcal), for a DateTarget key
    PickList,          // the pick list (ListD), for a PickTarget key
    Setup,             // the setup window (USER)
    About,             // the About window
    Objects,           // the object window (OLEForm)
    Viewer,            // the document viewer (DocViewer)
    PrintSupervisor,   // the Print Supervisor (Printing)
    SearchOptions,     // the search window (search), kept hidden between uses
    Goto,              // goto (gotorec)
    ChangeOrder,       // change entry order (changeor)
    CopyPasteOptions,  // copy and paste options (copys), kept hidden between uses
    NewRegister,       // a new register for the office (NewRegister)
    Import,            // import of entries (Import)
};

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // A new window of the kind, over caller (the main window or one of its
    // dialogs). key names what the window fills: the pick list's PickTarget
    // key ("Box_Text7"), the calendar's DateTarget key ("DATE3"). Nothing
    // when no window is to open: the user has then been told why (this
    // version has no such window, or the window could not find what it
    // shows).
    virtual std::unique_ptr<QDialog> create(WindowKind kind, MainWindow &main, QWidget *caller,
                                            const QString &key = QString());
};
