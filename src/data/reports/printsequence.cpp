// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/printsequence.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/reports/reportstore.h"

#include <QtDebug>
#include <exception>
#include <stdexcept>

PrintSequence::PrintSequence(RunState &state, Messages &messages, ReportStore &store)
    : m_state(state), m_messages(messages), m_store(store)
{
}

CriteriaTexts PrintSequence::criteriaTexts(const ReportStore &store)
{
    return criteriaTexts([&store](const QString &column) { return store.text(column); });
}

CriteriaTexts PrintSequence::criteriaTexts(const DefinitionTexts &text)
{
    CriteriaTexts t;
    for (int row = 1; row <= 4; ++row) {
        const QString n = QStringLiteral("0%1").arg(row);
        const size_t i = size_t(row - 1);
        t.fields[i] = text(QStringLiteral("Field") + n);
        t.operators[i] = text(QStringLiteral("Option") + n);
        t.values[i] = text(QStringLiteral("Find") + n);
    }
    t.fields[4] = text(QStringLiteral("FieldOrder"));
    t.direction = text(QStringLiteral("Ass_Des"));
    return t;
}

QString PrintSequence::refusal(const CriteriaTexts &shown)
{
    if (shown.values[0].isEmpty() && !shown.values[1].isEmpty())
        return topBoxFirstText();
    // An operator that is none of the four would leave its criterion
    // without a meaning: such a definition is not run, and its stored text
    // is left as it is.
    const int used = SelectionFormula::criteriaCount(shown.values);
    for (int row = 1; row <= used; ++row) {
        const QString op = shown.operators[size_t(row - 1)];
        if (!SelectionFormula::formulaOperator(op))
            return QStringLiteral(" - The operator \"%1\" of search row %2 is not one of Like, =, < or > - "
                                  "choose one from its list")
                .arg(op)
                .arg(row);
    }
    return {};
}

QString PrintSequence::reportFilePath(const QString &dataPath, const QString &reportType)
{
    return dataPath + QLatin1Char('\\') + reportType;
}

ReportRunValues PrintSequence::values(SelectionFormula &formula, const DefinitionTexts &text, const QString &dataPath)
{
    ReportRunValues v;
    const QString report = text(QStringLiteral("Report_Type"));
    // The definition names a layout file of the data folder: a name with a
    // folder part would reach any file the user may read.
    if (report.contains(QLatin1Char('/')) || report.contains(QLatin1Char('\\')) || report == QLatin1String(".")
        || report == QLatin1String(".."))
        throw std::runtime_error(QStringLiteral("The report file \"%1\" names a folder. A report definition names "
                                                "a layout file of the data folder only, such as DocumentList.rpt.")
                                     .arg(report)
                                     .toStdString());
    v.reportFile = reportFilePath(dataPath, report);
    const CriteriaTexts texts = criteriaTexts(text);
    formula.setFields(texts);
    formula.setFiveTables();
    formula.setOperators(texts);
    v.selectionFormula = formula.selectionFormula(texts.values);
    v.sortField = formula.ordering(texts.direction);
    v.destination = text(QStringLiteral("Output")) == QLatin1String("Screen") ? 0 : 1;
    v.windowTitle = report + QStringLiteral(" Report");
    v.reportTitle = text(QStringLiteral("Report_Title"));
    return v;
}

void PrintSequence::tell(const QString &suffix)
{
    if (normalPointer)
        normalPointer();
    // A box of its own kind: a query icon with a single OK button.
    m_messages.show({userText(m_state, suffix), Title::manager(), Messages::Icon::Query, Messages::Buttons::Ok, {}},
                    m_parent);
}

void PrintSequence::clear(ReportTarget &target)
{
    target.setWindowTitle(QString());
    target.setReportTitle(QString());
    target.setReportFileName(QString());
    target.setSelectionFormula(QString());
    target.setSortFields(0, QString());
}

void PrintSequence::clearAfterFailure(ReportTarget &target)
{
    // Each value on its own: one the engine will not take does not keep
    // the others from being cleared.
    const std::function<void()> steps[] = {
        [&] { target.setWindowTitle(QString()); },
        [&] { target.setReportTitle(QString()); },
        [&] { target.setReportFileName(QString()); },
        [&] { target.setSelectionFormula(QString()); },
        [&] { target.setSortFields(0, QString()); },
    };
    for (const auto &step : steps) {
        try {
            step();
        } catch (...) {
        }
    }
}

PrintSequence::Outcome PrintSequence::run(ReportTarget &target)
{
    m_lastError.clear();
    const QString refused = refusal(criteriaTexts(m_store));
    if (!refused.isEmpty()) {
        tell(refused);
        return Outcome::Refused;
    }

    try {
        m_store.saveDefinition();
        if (m_store.droppedBySave()) {
            if (normalPointer)
                normalPointer();
            return Outcome::Dropped;
        }
        const ReportRunValues v = values(m_formula, [this](const QString &column) { return m_store.text(column); },
                                         m_state.DataPath);
        // Set_Report_Dos_Name: cleared first, then set.
        target.setReportFileName(QString());
        target.setReportFileName(v.reportFile);
        target.setSelectionFormula(v.selectionFormula);
        target.setSortFields(0, v.sortField);
        target.setDestination(v.destination);
        target.setWindowTitle(v.windowTitle);
        target.setReportTitle(v.reportTitle);
        if (normalPointer)
            normalPointer();
        target.setAction(1);
        clear(target);
        return Outcome::Run;
    } catch (const std::exception &e) {
        m_lastError = QString::fromStdString(e.what());
    } catch (...) {
        m_lastError = QStringLiteral("an unknown failure");
    }
    qWarning().noquote() << "Report not produced:" << m_lastError;
    // The fixed words first, then why, as the engine, the printing system
    // or the database put it.
    tell(errorText() + QStringLiteral("\n\n") + m_lastError);
    clearAfterFailure(target);
    return Outcome::Failed;
}
