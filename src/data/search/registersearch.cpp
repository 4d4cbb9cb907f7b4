// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/search/registersearch.h"
#include "data/settings/messages.h"
#include "data/db/catalog.h"
#include "data/register/registersession.h"

#include <QRegularExpression>

namespace RegisterSearch {

QString problemText(const SearchConditions &c)
{
    using P = SearchConditions::Problem;
    // The row is taken from problemRow, so the messages below name the field or value of the row
    // at fault; NoValue and NoTopValue do not use it.
    const SearchConditions::Row &row = c.problemRow();
    switch (c.problem()) {
    case P::None:
        return {};
    case P::NoValue:
        return QStringLiteral("Enter Search String First");
    case P::NoTopValue:
        return QStringLiteral("Enter Search String in Top Box First");
    case P::UnknownColumn:
        return QStringLiteral("The field %1 cannot be searched - choose a field from the list").arg(row.field);
    case P::UnknownOperator:
        return QStringLiteral("The field %1 can only be compared with Like, =, < or >").arg(row.field);
    case P::ValueTooLong:
        // The limit comes from maxValueLength, so the message and the check in SearchConditions
        // always agree.
        return QStringLiteral("A search string may hold at most %1 characters - shorten it")
            .arg(SearchConditions::maxValueLength());
    case P::UnclosedClass:
        return QStringLiteral("The search string %1 cannot be used: every [ must be closed by a ].\n\n"
                              "To find the character [ itself, type [[].")
            .arg(row.value);
    }
    // Reached only for a value outside the enumeration; it answers like None.
    return {};
}

namespace {

// Checks the conditions, saves the entry being shown and runs one find.
template <typename Find>
Outcome run(RegisterSession &session, const SearchConditions &c, QObject *parent, Find find,
            const QString &notFound, Messages::Icon notFoundIcon)
{
    const QString problem = problemText(c);
    // Problems are told in an information box before anything is saved, so refused conditions
    // leave the entry being shown and its edits as they were.
    if (!problem.isEmpty()) {
        session.messages().inform(problem, Title::manager(), parent);
        return Outcome::Refused;
    }
    // criteria() may only be called when problem() is None, which the check above has just
    // established.
    const Criteria criteria = c.criteria();
    // The entry being shown is saved before the find moves the current row, so its edits are not
    // lost when a match is found.
    session.save();
    // find is a member-function pointer called on the session's data source; the three commands
    // below differ only in which member they pass and in their not-found message and icon.
    if ((session.source().*find)(criteria))
        return Outcome::Found;
    // The miss box has only an OK button; findFirst shows it with a query icon, findNext and
    // findPrevious with an information icon.
    session.messages().show({notFound, Title::manager(), notFoundIcon, Messages::Buttons::Ok, {}}, parent);
    return Outcome::NotFound;
}

} // namespace

Outcome findFirst(RegisterSession &session, const SearchConditions &c, QObject *parent)
{
    return run(session, c, parent, &BoundDataSource::findFirst, QStringLiteral("Entry not found reselect query"),
               Messages::Icon::Query);
}

Outcome findNext(RegisterSession &session, const SearchConditions &c, QObject *parent)
{
    return run(session, c, parent, &BoundDataSource::findNext,
               QStringLiteral("Further entries not found - reselect query"), Messages::Icon::Information);
}

Outcome findPrevious(RegisterSession &session, const SearchConditions &c, QObject *parent)
{
    return run(session, c, parent, &BoundDataSource::findPrevious,
               QStringLiteral("Previous entries not found - reselect query"), Messages::Icon::Information);
}

Outcome gotoEntry(RegisterSession &session, const QString &typed, QObject *parent)
{
    // Blanks around the number are dropped for the checks and the lookup; the messages below still
    // show the text as typed.
    const QString number = typed.trimmed();
    Messages &messages = session.messages();
    if (number.isEmpty()) {
        messages.inform(QStringLiteral("Enter an Entry Number First"), Title::manager(), parent);
        return Outcome::Refused;
    }
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    // The length limit counts the untrimmed text, blanks included. The pattern takes an optional
    // sign and then digits only: "  +42 " passes, while "4 2" and "42a" are refused.
    if (typed.size() > maxEntryNumberLength() || !wholeNumber.match(number).hasMatch()) {
        messages.inform(QStringLiteral("Entry Number ") + typed
                            + QStringLiteral(" is not a number - type the digits of the entry number only"),
                        Title::manager(), parent);
        return Outcome::Refused;
    }
    bool inRange = false;
    // A sign is accepted, so "+42" looks up 42; twenty digits can match the pattern and still lie
    // outside qlonglong, which makes inRange false.
    const qlonglong id = number.toLongLong(&inRange);
    // A number too large for any entry is one that no entry has.
    if (inRange && session.source().findFirst(Criteria::where(Catalog::Col::id(), Term::Op::Equal, id)))
        return Outcome::Found;
    messages.show({QStringLiteral("Entry Number ") + typed + QStringLiteral(" not found"), Title::manager(),
                   Messages::Icon::Query, Messages::Buttons::Ok, {}},
                  parent);
    return Outcome::NotFound;
}

} // namespace RegisterSearch
