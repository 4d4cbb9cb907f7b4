// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/copypaste.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "data/register/registersession.h"

namespace CopyPaste {

const QStringList &detailsColumns()
{
    // Copy and paste pair columns with texts by position. Reordering this list would misplace
    // clipboard texts that were copied before the change.
    static const QStringList columns = {
        QStringLiteral("Document_Title"), QStringLiteral("Document_Type"), QStringLiteral("Document_File_Number"),
        QStringLiteral("Database_Reference_Number"), QStringLiteral("Document_Code_ISBN"), QStringLiteral("Author"),
        QStringLiteral("Issue_Edition"), QStringLiteral("Date_Issue"), QStringLiteral("Date_Issue_"),
        QStringLiteral("Revision"), QStringLiteral("Document_Criticality"), QStringLiteral("Location_Building"),
        QStringLiteral("Office_Department"), QStringLiteral("Work_Station_File"), QStringLiteral("Owner"),
        QStringLiteral("Job_Title"), QStringLiteral("Document_Description"),
        QStringLiteral("Document_Contents_Summary"), QStringLiteral("Reviewer_Comments"),
        QStringLiteral("Issuing_Authority"), QStringLiteral("Project_Applicability"), QStringLiteral("KeyWords"),
    };
    return columns;
}

const QStringList &loanColumns()
{
    // The loan and order columns form a second section, copied and pasted independently of the
    // details.
    static const QStringList columns = {
        QStringLiteral("On_Loan_To_Name"), QStringLiteral("On_Loan_To_Company"),
        QStringLiteral("On_Loan_To_Telephone"), QStringLiteral("On_Loan_To_Fax"),
        QStringLiteral("On_Loan_To_EMail"), QStringLiteral("On_Loan_To_Date"), QStringLiteral("On_Loan_To_Date_"),
        QStringLiteral("On_Loan_To_Return_Date"), QStringLiteral("On_Loan_To_Return_Date_"),
        QStringLiteral("Order_Details_Company"), QStringLiteral("Order_Telephone"), QStringLiteral("Order_Fax"),
        QStringLiteral("Order_EMail"), QStringLiteral("Order_Account_Number"),
    };
    return columns;
}

namespace {

QString fieldText(RegisterSession &session, const QString &column)
{
    const QVariant v = session.field(column);
    // A null field is stored as an empty string, so the clipboard holds only strings.
    return v.isNull() ? QString() : v.toString();
}

QStringList read(RegisterSession &session, const QStringList &columns)
{
    QStringList texts;
    for (const QString &c : columns)
        texts << fieldText(session, c);
    return texts;
}

void write(RegisterSession &session, const QStringList &columns, const QStringList &texts)
{
    // Texts are matched to columns by index. When the list is shorter than the columns, including
    // an empty list for a section never copied, the remaining columns are set to an empty string.
    for (int i = 0; i < columns.size(); ++i)
        session.setField(columns[i], i < texts.size() ? texts[i] : QString());
}

} // namespace

Outcome copy(RegisterSession &session, Sections sections, QObject *parent)
{
    Messages &messages = session.messages();
    if (!sections.any()) {
        messages.inform(QStringLiteral("No section(s) selected for copy"), Title::manager(), parent);
        return Outcome::NoSections;
    }
    // Checked after the sections, so with neither selected the user hears about the sections
    // first.
    if (!session.hasEntry()) {
        messages.inform(QStringLiteral("There is no entry to copy - add an entry first"), Title::manager(), parent);
        return Outcome::NoEntry;
    }
    EntryClipboard &clip = session.state().Clipboard;
    // The marker is always copied. Its being non-empty is how paste tells that something was
    // copied.
    clip.marker = fieldText(session, Catalog::Col::marker());
    // An unselected section keeps whatever the clipboard held from an earlier copy.
    if (sections.details)
        clip.details = read(session, detailsColumns());
    if (sections.loan)
        clip.loan = read(session, loanColumns());
    return Outcome::Done;
}

Outcome paste(RegisterSession &session, Sections sections, QObject *parent)
{
    Messages &messages = session.messages();
    const EntryClipboard &clip = session.state().Clipboard;
    // The clipboard is checked first, then the sections, then the entry, and only then is the user
    // asked to confirm, so at most one message appears before the dialog.
    if (clip.marker.isEmpty()) {
        messages.inform(QStringLiteral("No information to Paste - Copy entry first"), Title::informationManager(),
                        parent);
        return Outcome::NothingToPaste;
    }
    if (!sections.any()) {
        messages.inform(QStringLiteral("No section(s) selected for pasting"), Title::manager(), parent);
        return Outcome::NoSections;
    }
    if (!session.hasEntry()) {
        messages.inform(QStringLiteral("There is no entry to paste into - add an entry first"), Title::manager(),
                        parent);
        return Outcome::NoEntry;
    }
    if (!messages.confirm(QStringLiteral("Paste into current entry"), Title::manager(), parent))
        return Outcome::Cancelled;
    // The marker is written even when only one section is pasted.
    session.setField(Catalog::Col::marker(), clip.marker);
    if (sections.details)
        write(session, detailsColumns(), clip.details);
    if (sections.loan)
        write(session, loanColumns(), clip.loan);
    return Outcome::Done;
}

} // namespace CopyPaste
