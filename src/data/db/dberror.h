// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The failures of the data layer: what was asked of a database, a file or a
// source could not be done, told in words a user can act on. Every service
// throws these, and every window's command shows their message.

#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

// Work that was stopped on request, or at its time limit, before it was
// done; whatever it had made is gone again.
class DbStopped : public DbError {
public:
    using DbError::DbError;
};

// The database server cannot be reached now: what was being done was not
// done, and can be done again once the server answers.
class DbUnreachable : public DbError {
public:
    using DbError::DbError;
};
