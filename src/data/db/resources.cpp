// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/resources.h"
#include "data/db/dberror.h"

#include <QFile>
#include <QtGlobal>

static void initData() { Q_INIT_RESOURCE(data); }

void initPelloryResources()
{
    // The static's initializer runs once, so Q_INIT_RESOURCE registers the resources on the first
    // call only. Later calls just read the flag.
    static const bool done = (initData(), true);
    Q_UNUSED(done);
}

QString resourceText(const QString &path)
{
    initPelloryResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The program's resource %1 is missing.").arg(path));
    return QString::fromUtf8(f.readAll());
}
