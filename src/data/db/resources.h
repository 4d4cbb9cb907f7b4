// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Makes the resources built into the core library available (a static
// library's resources must be registered by hand). Safe to call often.
#include <QString>

void initPelloryResources();

// The text of a resource built into the program (a schema, sample content).
// Throws DbError when it is missing.
QString resourceText(const QString &path);
