// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/windowfactory.h"
#include "gui/frame/aboutwindow.h"
#include "gui/import/importwindow.h"
#include "gui/calendar/calendardialog.h"
#include "gui/lookup/picklistdialog.h"
#include "gui/register/addentrydialog.h"
#include "gui/register/copypasteoptions.h"
#include "gui/register/docviewer.h"
#include "gui/register/objectwindow.h"
#include "gui/register/mainwindow.h"
#include "gui/reports/printsupervisor.h"
#include "gui/search/changeorderdialog.h"
#include "gui/search/gotodialog.h"
#include "gui/search/searchwindow.h"
#include "gui/setup/setupwindow.h"
#include "gui/welcome/newregisterdialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// Each call makes a new dialog that the caller owns. Its parent is caller when one is given,
// otherwise the main window. Only Objects and PrintSupervisor can give nothing here:
// objectWindowFor returns null when the entry or its object cannot be read, and openStore can
// fail.
std::unique_ptr<QDialog> WindowFactory::create(WindowKind kind, MainWindow &main, QWidget *caller, const QString &key)
{
    QWidget *parent = caller ? caller : &main;
    switch (kind) {
    case WindowKind::SearchOptions:
        return std::make_unique<SearchWindow>(main.session(), parent);
    case WindowKind::Goto:
        return std::make_unique<GotoDialog>(main.session(), parent);
    case WindowKind::ChangeOrder:
        return std::make_unique<ChangeOrderDialog>(main.session(), parent);
    case WindowKind::CopyPasteOptions:
        return std::make_unique<CopyPasteOptions>(parent);
    case WindowKind::AddEntry:
        return std::make_unique<AddEntryDialog>(
            main.session(), [&main](QWidget *c, const QString &k) { main.openPickList(c, k); }, parent);
    case WindowKind::Calendar:
        return std::make_unique<CalendarDialog>(parent);
    case WindowKind::Setup: {
        auto w = std::make_unique<SetupWindow>(main.state(), main.messages(), parent);
        // Setup is loaded before it is handed back.
        w->load();
        return w;
    }
    case WindowKind::NewRegister:
        return std::make_unique<NewRegisterDialog>(main.state(), main.messages(), parent);
    case WindowKind::About:
        return std::make_unique<AboutWindow>(parent);
    case WindowKind::PickList: {
        // The field filled is the caller's: the main window's or Add Entry's.
        auto *add = qobject_cast<AddEntryDialog *>(caller);
        QWidget *field = add ? add->pickTargetField(key) : main.pickTargetField(key);
        return std::make_unique<PickListDialog>(main.state(), main.messages(), key, field, parent);
    }
    case WindowKind::Objects:
        // The entry is the session's current entry number.
        return objectWindowFor(main.state(), main.messages(), parent, main.session().entryNumber());
    case WindowKind::Viewer:
        // The viewer gets the title, description and contents summary as the main window's fields
        // hold them at this moment.
        return std::make_unique<DocViewer>(main.lineEdit(QStringLiteral("Document_Title"))->text(),
                                           main.textEdit(QStringLiteral("Document_Description"))->toPlainText(),
                                           main.textEdit(QStringLiteral("Document_Contents_Summary"))->toPlainText(),
                                           parent);
    case WindowKind::Import: {
        auto w = std::make_unique<ImportWindow>(main.state(), main.messages(), parent);
        // The new entries take their places in the register's order.
        w->imported = [&main] { main.guarded([&main] { main.session().updateOrder(); }); };
        return w;
    }
    case WindowKind::PrintSupervisor: {
        // Opens on the first definition; nothing opens when there is none.
        auto w = std::make_unique<PrintSupervisor>(main.state(), main.messages(), parent);
        if (!w->openStore())
            return nullptr;
        return w;
    }
    }
    // Reached only by a value outside the listed kinds.
    return nullptr;
}
