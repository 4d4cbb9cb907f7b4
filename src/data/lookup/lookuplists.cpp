// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lookup/lookuplists.h"
#include "data/settings/settingsfile.h"
#include "data/db/catalog.h"

namespace LookupLists {

namespace {

using C = Caller;
using R = Rule;

// Keys must stay unique, because invocation() returns the first match. Only the two Append rows
// set a limit and a refusal suffix; the others take the Replace defaults.
const Invocation kInvocations[] = {
    {"Box_Text16", C::Register, "Type", "Type", "Document_Type"},
    {"Box_Text7", C::Register, "Author", "Author", "Author"},
    {"Box_Text17", C::Register, "Criticality", "Criticality", "Document_Criticality"},
    {"Box_Text15", C::Register, "Location", "Location", "Location_Building"},
    {"Box_Text18", C::Register, "Office / Department", "Office", "Office_Department"},
    {"Box_Text6", C::Register, "Work Station / File", "Station", "Work_Station_File"},
    {"Box_Text19", C::Register, "Owner", "Owner", "Owner"},
    {"Box_Text9", C::Register, "Job Title", "Title", "Job_Title"},
    {"Box_Text13", C::Register, "Reviewer", "Reviewer", "Reviewer"},
    {"Box_Text20", C::Register, "Issuing Authority", "Authority", "Issuing_Authority"},
    {"Box_Text39", C::Register, "Peoples Names", "People", "Distribution", R::Append, 400,
     " - Character limit is reached"},
    {"Box_Text10", C::Register, "Keywords", "Keywords", "KeyWords", R::Append, 100,
     " - 100 Character limit is reached"},
    {"Add_Text4", C::AddEntry, "Type", "Type", "Document_Type"},
    {"Add_Text1", C::AddEntry, "Criticality", "Criticality", "Document_Criticality"},
};

} // namespace

int Invocation::maxLength() const
{
    // Reads the catalog's limit for the Data column of this invocation's own lookup table.
    return Catalog::limit(tableName(), Catalog::Col::data());
}

std::span<const Invocation> invocations()
{
    return kInvocations;
}

const Invocation *invocation(const QString &key)
{
    for (const Invocation &inv : kInvocations) {
        // The comparison is exact and case sensitive, so a key differing in case finds nothing.
        if (key == QLatin1String(inv.key))
            return &inv;
    }
    return nullptr;
}

RecordSource fullList(const Invocation &inv)
{
    return RecordSource::ofTable(inv.tableName(), Catalog::Col::data());
}

RecordSource limitedList(const Invocation &inv, const QString &typed)
{
    RecordSource r = fullList(inv);
    // A trailing "*" makes this a prefix match: typing "Sm" gives the pattern "Sm*".
    r.where = Criteria::where(Catalog::Col::data(), Term::Op::Like, typed + QLatin1Char('*'));
    return r;
}

Transfer transfer(const Invocation &inv, const QString &fieldText, const QString &value)
{
    // Replace always takes the value. An empty field also takes the value unchanged, so no leading
    // blank is added.
    if (inv.rule == Rule::Replace || fieldText.isEmpty())
        return {true, value};
    // The added 1 counts the separating blank. With a limit of 100 and a field of 60 characters, a
    // 39-character value gives exactly 100 and is accepted, while a 40-character value gives 101
    // and is refused with the field left as it was.
    if (value.size() + fieldText.size() + 1 > inv.appendLimit)
        return {false, fieldText};
    return {true, fieldText + QLatin1Char(' ') + value};
}

QString autoSelectFileName()
{
    return QStringLiteral("auto.dat");
}

bool readAutoSelect(const QString &path)
{
    const auto items = SettingsFile::read(path, 1);
    // Only the first item read is compared; a failed read gives no items and so leaves the switch
    // off.
    return items && items->first() == QLatin1String("True");
}

bool writeAutoSelect(const QString &path, bool on, QString *error)
{
    return SettingsFile::write(path, {on ? QStringLiteral("True") : QStringLiteral("False")}, error);
}

} // namespace LookupLists
