// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Print Supervisor: one stored report definition at a time, on its
// "General" and "Search/Order" tabs; browse, add and delete definitions,
// pick one from the list or a layout file from the data folder, and run the
// report on the screen or the printer. Modal over the main window, made for
// each opening, closed by its two Close commands or Escape (not by the
// close box); every way of leaving a definition saves it.

#include "gui/common/commandguard.h"
#include "gui/reports/reportwindows.h"
#include "data/reports/printsequence.h"
#include "gui/common/widgetkit.h"
#include "data/reports/reportstore.h"

#include <QDialog>
#include <QList>
#include <array>
#include <functional>

class Messages;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
struct RunState;

class PrintSupervisor : public QDialog {
    Q_OBJECT
public:
    PrintSupervisor(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~PrintSupervisor() override;

    // The opening steps: the heading picture, the fixed lists, the field
    // lists, the store on its first definition. False when there is no
    // definition to show (the user has been told why).
    bool openStore();

    ReportStore &store() { return m_store; }
    PrintSequence &sequence() { return m_sequence; }
    // The report engine the window runs reports through.
    WindowedReportEngine &engine() { return m_engine; }
    // Hands the reports to another target than the engine (nullptr: the
    // engine again).
    void setReportTarget(ReportTarget *target);

    void loadChoiceLists();  // Load_Once_Combos
    void loadFieldNames();  // Load_Field_Names

    QTabWidget *tabs() const { return m_tabs; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // A menu command by its caption (with its "&"), e.g. "&Next Entry".
    QAction *action(const QString &menu, const QString &caption) const;
    QLabel *addLabel() const { return m_add; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *reportField() const { return m_report; }
    QPlainTextEdit *titleField() const { return m_title; }
    QPushButton *moreButton() const { return m_more; }
    QToolButton *listButton() const { return m_list; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }
    QToolButton *previousArrow() const { return m_previous; }
    QToolButton *nextArrow() const { return m_next; }
    // Rows 1 to 4; fieldList(5) is "Order By Field".
    QComboBox *fieldList(int row) const { return m_fields.at(size_t(row - 1)); }
    QComboBox *operatorList(int row) const { return m_operators.at(size_t(row - 1)); }
    QLineEdit *valueBox(int row) const { return m_values.at(size_t(row - 1)); }
    QComboBox *directionList() const { return m_direction; }
    QComboBox *outputList() const { return m_output; }

public slots:
    void closeWindow();
    void addEntry();
    void previousEntry();
    void nextEntry();
    void deleteEntry();
    // Saves, shows the list of definitions and goes to the one chosen.
    void listReports();
    // The report file picker; the file chosen goes into "Report".
    void pickReportFile();
    void printReport();
    // Escape closes the window as its Close commands do.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildHeading();
    QWidget *buildGeneralTab();
    QWidget *buildSearchTab();
    void buildMenus();
    QComboBox *makeList(const QString &name, const QString &accessibleName, const QString &column);
    void bindFields();
    void showNumber();
    // Runs a command with the wait pointer and the guard; afterwards makes
    // sure a definition is still shown.
    bool run(const std::function<void()> &work);
    void ensureDefinition();
    void watchShortcuts(QWidget *w);

    RunState &m_state;
    Messages &m_messages;
    ReportStore m_store;
    PrintSequence m_sequence;
    CommandGuard m_guard;
    WindowedReportEngine m_engine;
    std::unique_ptr<ReportTarget> m_engineTarget;
    ReportTarget *m_target = nullptr;
    bool m_closing = false;

    QMenuBar *m_menuBar = nullptr;
    WidgetKit::HeaderBand *m_band = nullptr;
    QLabel *m_add = nullptr;
    QLabel *m_dateNote = nullptr;
    QStringList m_fieldNames;     // the names the field lists offer now
    bool m_fieldsLoaded = false;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_report = nullptr;
    QPlainTextEdit *m_title = nullptr;
    QPushButton *m_more = nullptr;
    QToolButton *m_list = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    std::array<QComboBox *, 5> m_fields{};
    std::array<QComboBox *, 4> m_operators{};
    std::array<QLineEdit *, 4> m_values{};
    QComboBox *m_direction = nullptr;
    QComboBox *m_output = nullptr;
};
