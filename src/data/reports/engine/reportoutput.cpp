// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportoutput.h"
#include "data/reports/engine/reporterror.h"
#include "data/db/catalog.h"
#include "data/db/csvwriter.h"
#include "data/db/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ReportOutput {

namespace {

// Values of the register's whole-number columns are the program's own
// numbers, never a formula.
bool isNumberColumn(const QString &field)
{
    // A field the documents table lacks counts as no number column.
    const Catalog::Column *c = Catalog::column(Catalog::documentsTable(), field);
    return c && c->type == Catalog::Type::Integer;
}

} // namespace

namespace {

// The file a path names in the end: every symbolic link followed (the last
// one too, even when what it points at does not exist yet) and the folder
// made canonical, so that the checks below judge the file that would be
// replaced and the new file goes into that file's own folder.
QString resolvedPath(const QString &path)
{
    // Made absolute first, so a relative path is judged against the current folder. symLinkTarget
    // then gives each hop as an absolute path.
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; QFileInfo(p).isSymLink(); ++hops) {
        // Capping the hops at 40 ends a loop of links with an error instead of never finishing.
        if (hops == 40)
            throw ReportError(QStringLiteral("%1 goes through too many symbolic links; a report is not written "
                                             "there.").arg(path));
        p = QFileInfo(p).symLinkTarget();
    }
    const QFileInfo file(p);
    // canonicalPath is empty when the folder does not exist, and the absolute path is then kept as
    // it is.
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

} // namespace

QString checkOutputFile(const QString &path)
{
    const QString target = resolvedPath(path);
    const QFileInfo file(target);
    // When links or relative parts change the path, messages name both what the caller gave and
    // the file actually meant.
    const QString shown = target == QFileInfo(path).absoluteFilePath() ? path : QStringLiteral("%1 (%2)").arg(path, target);
    // Names are compared regardless of case with the data folder's marker and connection files,
    // and with each database file and its journal, WAL and shared-memory companions.
    QStringList kept{DataFolder::markerName(), DataFolder::connectionFileName()};
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString name = Catalog::fileName(id);
        kept << name << name + QStringLiteral("-journal") << name + QStringLiteral("-wal")
             << name + QStringLiteral("-shm");
    }
    for (const QString &name : kept) {
        if (file.fileName().compare(name, Qt::CaseInsensitive) == 0)
            throw ReportError(QStringLiteral("%1 is named as a file of a data folder (%2); a report is not written "
                                             "over it.").arg(shown, name));
    }
    if (file.suffix().compare(QLatin1String("rpt"), Qt::CaseInsensitive) == 0)
        throw ReportError(QStringLiteral("%1 is named as a report layout; a report is not written over it.").arg(shown));
    // A file that does not exist yet passes once its name has been checked.
    if (!file.exists())
        return target;
    if (!file.isFile())
        throw ReportError(QStringLiteral("%1 is not a regular file (a folder or a device); a report is not written "
                                         "over it.").arg(shown));
    QFile existing(target);
    // Compares the first 16 bytes with the SQLite header. A file that cannot be opened for reading
    // passes this check.
    if (existing.open(QIODevice::ReadOnly) && existing.read(16) == QByteArray("SQLite format 3\0", 16))
        throw ReportError(QStringLiteral("%1 is a database; a report is not written over it.").arg(shown));
    return target;
}

void writePdf(ReportDocument &doc, const QString &path, const QString &title, const Progress &progress)
{
    // Written to a new file first, renamed into place once whole, so a
    // failure leaves no half file.
    QSaveFile file(checkOutputFile(path));
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString()));
    bool ok;
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(ReportDocument::DotsPerInch));
        writer.setPageLayout(doc.pageLayout());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Pellory"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("The PDF file %1 cannot be written.").arg(path));
        ok = paintPages(doc, writer, painter, 1.0, progress);
        painter.end();
    }
    // A run stopped through progress discards the new file and returns without error, leaving any
    // earlier file at the path unchanged.
    if (!ok) {
        file.cancelWriting();
        return;
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString()));
}

QByteArray csv(const ReportDocument &doc)
{
    const auto columns = doc.exportColumns();
    Csv::Writer out;
    QStringList fields;
    QList<bool> numbers;
    for (const auto &c : columns) {
        fields << c.heading;
        numbers << isNumberColumn(c.field);
    }
    // The heading row is added without number flags; each data row carries the flags of its
    // columns, one per exported column.
    out.add(fields);
    const ReportData &data = doc.data();
    for (int i = 0; i < data.entryCount(); ++i) {
        fields.clear();
        for (qsizetype k = 0; k < columns.size(); ++k)
            fields << doc.exportText(i, columns[k]);
        out.add(fields, numbers);
    }
    return out.bytes();
}

void writeCsv(const ReportDocument &doc, const QString &path)
{
    const QString target = checkOutputFile(path);
    const QString failure = Csv::saveFile(target, csv(doc));
    if (!failure.isEmpty())
        throw ReportError(QStringLiteral("The CSV file %1 cannot be written: %2").arg(path, failure));
}

bool paintPages(ReportDocument &doc, QPagedPaintDevice &device, QPainter &painter, double scale,
                const Progress &progress, const std::function<void()> &abort)
{
    // Pages are laid out before they are counted, so the count and the progress total are final.
    doc.layoutAll();
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        // A paged device starts out on its first page, so newPage is called only between pages.
        if (page > 0)
            device.newPage();
        // save and restore keep the scale from growing from one page to the next.
        painter.save();
        if (scale != 1.0)
            painter.scale(scale, scale);
        doc.paintPage(painter, page);
        painter.restore();
        // Progress is told each finished page from 1, so for three pages it gets (1,3), (2,3),
        // (3,3). When it returns false, abort runs if given and painting stops with false. An
        // empty progress never stops a run.
        if (progress && !progress(page + 1, pages)) {
            if (abort)
                abort();
            return false;
        }
    }
    return true;
}

} // namespace ReportOutput
