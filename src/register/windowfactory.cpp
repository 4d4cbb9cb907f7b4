/*
 * Builds one dialog of each kind the program opens, wiring it to the main window's session, run
 * state and messages. The caller owns the result; null means nothing is to open.
 */
#include "register/windowfactory.h"
#include "app/aboutwindow.h"
#include "calendar/calendardialog.h"
#include "lookup/picklistdialog.h"
#include "register/addentrydialog.h"
#include "register/copypasteoptions.h"
#include "register/docviewer.h"
#include "register/objects/objectwindow.h"
#include "register/mainwindow.h"
#include "reports/printsupervisor.h"
#include "search/changeorderdialog.h"
#include "search/gotodialog.h"
#include "search/searchwindow.h"
#include "setup/setupwindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>

std::unique_ptr<QDialog> WindowFactory::create(WindowKind kind, MainWindow &main, QWidget *caller)
{
    // The parent is the caller when one is given, so a dialog opened from Add Entry stacks over it
    // rather than over the main window.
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
        // These lambdas capture the main window by reference, so it must outlive every dialog
        // built here.
        return std::make_unique<AddEntryDialog>(
            main.session(), [&main](QWidget *c) { main.openPickList(c); }, parent);
    case WindowKind::Calendar:
        return std::make_unique<CalendarDialog>(
            main.state(), [&main](const QString &column) { return main.lineEdit(column); }, parent);
    case WindowKind::Setup: {
        auto w = std::make_unique<SetupWindow>(main.state(), main.messages(), parent);
        w->load();
        return w;
    }
    case WindowKind::About:
        return std::make_unique<AboutWindow>(parent);
    case WindowKind::PickList: {
        // The field filled is the caller's: the main window's or Add Entry's.
        PickListDialog::TargetField target = [&main](const QString &key) { return main.pickTargetField(key); };
        // qobject_cast gives null for any other caller, which keeps the main window's field as the
        // target; an Add Entry caller gets its own field filled instead.
        if (auto *add = qobject_cast<AddEntryDialog *>(caller))
            target = [add](const QString &key) -> QWidget * { return add->pickTargetField(key); };
        return std::make_unique<PickListDialog>(main.state(), main.messages(), std::move(target), parent);
    }
    case WindowKind::Objects:
        // Opened on the entry now current in the main window's session.
        return objectWindowFor(main.state(), main.messages(), parent, main.session().entryNumber());
    case WindowKind::Viewer:
        // The viewer receives the title, description and summary as the fields hold them at this
        // moment, as separate strings.
        return std::make_unique<DocViewer>(main.lineEdit(QStringLiteral("Document_Title"))->text(),
                                           main.textEdit(QStringLiteral("Document_Description"))->toPlainText(),
                                           main.textEdit(QStringLiteral("Document_Contents_Summary"))->toPlainText(),
                                           parent);
    case WindowKind::PrintSupervisor: {
        // Opens on the first definition; nothing opens when there is none.
        auto w = std::make_unique<PrintSupervisor>(main.state(), main.messages(), parent);
        if (!w->openStore())
            return nullptr;
        return w;
    }
    }
    // Reached only for a kind the switch does not list.
    return nullptr;
}
