#include "data/reports/printsequence.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/reports/reportstore.h"

#include <QtDebug>
#include <exception>

PrintSequence::PrintSequence(RunState &state, Messages &messages, ReportStore &store)
    : m_state(state), m_messages(messages), m_store(store)
{
}

CriteriaTexts PrintSequence::criteriaTexts(const ReportStore &store)
{
    CriteriaTexts t;
    for (int row = 1; row <= 4; ++row) {
        const QString n = QStringLiteral("0%1").arg(row);
        const size_t i = size_t(row - 1);
        t.fields[i] = store.text(QStringLiteral("Field") + n);
        t.operators[i] = store.text(QStringLiteral("Option") + n);
        t.values[i] = store.text(QStringLiteral("Find") + n);
    }
    t.fields[4] = store.text(QStringLiteral("FieldOrder"));
    t.direction = store.text(QStringLiteral("Ass_Des"));
    return t;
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

void PrintSequence::sendReportFile(ReportTarget &target) const
{
    target.setReportFileName(QString());
    target.setReportFileName(m_state.DataPath + QLatin1Char('\\') + m_store.text(QStringLiteral("Report_Type")));
}

void PrintSequence::sendDestination(ReportTarget &target) const
{
    target.setDestination(m_store.text(QStringLiteral("Output")) == QLatin1String("Screen") ? 0 : 1);
}

PrintSequence::Outcome PrintSequence::run(ReportTarget &target)
{
    m_lastError.clear();
    const CriteriaTexts shown = criteriaTexts(m_store);
    if (shown.values[0].isEmpty() && !shown.values[1].isEmpty()) {
        tell(topBoxFirstText());
        return Outcome::Refused;
    }
    // An operator that is none of the four would leave its criterion
    // without a meaning: such a definition is not run, and its stored text
    // is left as it is.
    const int used = SelectionFormula::criteriaCount(shown.values);
    for (int row = 1; row <= used; ++row) {
        const QString op = shown.operators[size_t(row - 1)];
        if (!SelectionFormula::formulaOperator(op)) {
            tell(QStringLiteral(" - The operator \"%1\" of search row %2 is not one of Like, =, < or > - "
                                "choose one from its list")
                     .arg(op)
                     .arg(row));
            return Outcome::Refused;
        }
    }

    try {
        m_store.saveDefinition();
        if (m_store.droppedBySave()) {
            if (normalPointer)
                normalPointer();
            return Outcome::Dropped;
        }
        sendReportFile(target);
        const CriteriaTexts texts = criteriaTexts(m_store);
        m_formula.setFields(texts);
        m_formula.setFiveTables();
        m_formula.setOperators(texts);
        target.setSelectionFormula(m_formula.selectionFormula(texts.values));
        target.setSortFields(0, m_formula.ordering(texts.direction));
        sendDestination(target);
        target.setWindowTitle(m_store.text(QStringLiteral("Report_Type")) + QStringLiteral(" Report"));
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
