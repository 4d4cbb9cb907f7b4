#include "register/windowfactory.h"
#include "app/aboutwindow.h"
#include "calendar/calendardialog.h"
#include "register/addentrydialog.h"
#include "register/copypasteoptions.h"
#include "register/mainwindow.h"
#include "search/changeorderdialog.h"
#include "search/gotodialog.h"
#include "search/searchwindow.h"
#include "setup/setupwindow.h"

std::unique_ptr<QDialog> WindowFactory::create(WindowKind kind, MainWindow &main, QWidget *caller)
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
    case WindowKind::PickList:
    case WindowKind::Objects:
    case WindowKind::Viewer:
    case WindowKind::PrintSupervisor:
        break;
    }
    return nullptr;
}
