// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/layout.h"
#include "data/reports/engine/registersource.h"
#include "data/reports/engine/reportdata.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportformat.h"
#include "data/db/datafolder.h"
#include "data/db/paths.h"
#include "data/db/dberror.h"

#include <QFileInfo>

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::setSortFields(int index, const QString &sortField)
{
    if (index != 0)
        throw ReportError(QStringLiteral("Only sort field 0 can be set, not sort field %1.").arg(index));
    m_sortField = sortField;
}

void ReportEngine::setAction(int action)
{
    if (action == 1)
        run();
}

void ReportEngine::clear()
{
    m_reportFileName.clear();
    m_selectionFormula.clear();
    m_windowTitle.clear();
    m_reportTitle.clear();
    m_sortField.clear();
}

std::unique_ptr<ReportDocument> ReportEngine::prepare(ReportDocument::Sizing sizing) const
{
    try {
        return prepareDocument(sizing);
    } catch (const DbError &e) {
        // Any fault of the database reaches the caller as the engine's own.
        throw ReportError(e.message());
    }
}

std::unique_ptr<ReportDocument> ReportEngine::prepareDocument(ReportDocument::Sizing sizing) const
{
    ReportLayout layout = LayoutReader::read(m_reportFileName);
    // The layout's data source and the user database lie beside it.
    const QString folder = QFileInfo(layout.fileName).absolutePath() + QLatin1Char('/');
    RegisterSource source(Paths::resolve(Paths::join(folder, layout.source)), layout.table);
    const QDate today = QDate::currentDate();
    ReportData data = ReportSelection::load(source, layout, m_selectionFormula, m_sortField, today);
    const DataFolder beside(folder);
    if (layout.showOrganisation)
        data.organisation = RegisterSource::organisationName(beside.path(Catalog::DatabaseId::Users));
    data.heading = m_reportTitle;
    data.printedBy = m_printedBy;
    // Fields filled by picks (the people of Distribution) read as lists of
    // the names of their lookup table.
    QStringList shown;
    for (const LayoutColumn &c : layout.columns)
        shown << c.field;
    for (const QVector<LayoutField> *fields : {&layout.cardFields, &layout.groupFields})
        for (const LayoutField &f : *fields)
            shown << f.field;
    for (const QString &field : shown) {
        const QString table = ReportFormat::pickedFrom(field);
        if (table.isEmpty() || data.pickedNames.contains(field))
            continue;
        QSet<QString> names;
        for (const QString &name : RegisterSource::lookupValues(beside.path(Catalog::DatabaseId::Lookup), table))
            names.insert(name.trimmed().toLower());
        data.pickedNames.insert(field, names);
    }
    return std::make_unique<ReportDocument>(std::move(layout), std::move(data), sizing);
}

void ReportEngine::run()
{
    if (m_destination != Window && m_destination != Printer)
        throw ReportError(QStringLiteral("The destination %1 is unknown: 0 shows the report in a window, 1 prints it.")
                              .arg(m_destination));
    // On the screen the first page comes at once; the columns are sized
    // from every entry before the second.
    std::unique_ptr<ReportDocument> doc =
        prepare(m_destination == Window ? ReportDocument::Sizing::FirstPageFirst : ReportDocument::Sizing::Whole);
    if (!m_presenter)
        throw ReportError(m_destination == Printer
                              ? QStringLiteral("Printing needs the program's windows; write a PDF file instead.")
                              : QStringLiteral("A report window needs the program's windows; write a PDF file instead."));
    // The window, the print job and a PDF saved from the window carry the
    // report's own title (the definition's, or the layout's); the caller's
    // window title only stands in for a report without one.
    QString title = doc->headingTitle();
    if (title.trimmed().isEmpty())
        title = m_windowTitle;
    if (m_destination == Printer)
        m_presenter->print(*doc, title);
    else
        m_presenter->show(std::move(doc), title);
}
