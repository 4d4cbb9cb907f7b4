// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Passwords are kept only as salted, slow hashes (Argon2id through
// libsodium). An empty stored text means the entry has no password.

#include <QString>

namespace PasswordHash {

// The cost of one hash: about 20 to 50 ms here, so that checking the typed
// text after each key at sign-in stays unnoticeable.
constexpr unsigned long long OpsLimit = 2;
constexpr size_t MemLimitKiB = 19456;

// A new hash of the password, with a fresh salt. Returns an empty text only
// when the hashing library cannot work (out of memory).
QString hash(const QString &password);

// Whether the typed text is the password the stored text stands for. An
// empty stored text is matched by the empty text only; a stored text that is
// not a hash of this library matches nothing.
bool verify(const QString &stored, const QString &typed);

// Whether the stored text has the form of a hash of this library.
bool isHash(const QString &stored);

} // namespace PasswordHash
