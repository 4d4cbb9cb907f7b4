// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seeds of fuzz_storedobject: objects as the program stores them
// (StoredObjects::encode), and one of a later minor version with a field
// this version does not know. Usage: make_storedobject_seeds FOLDER

#include "data/register/storedobject.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace StoredObjects;

static bool save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    StoredObject picture;
    picture.kind = StoredObject::Kind::Embedded;
    picture.fileName = QStringLiteral("pump.png");
    picture.mediaType = QStringLiteral("image/png");
    picture.content = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

    StoredObject linked;
    linked.kind = StoredObject::Kind::Linked;
    linked.fileName = QStringLiteral("Plan générale.pdf");
    linked.mediaType = QStringLiteral("application/pdf");
    linked.linkPath = QStringLiteral("/srv/Plans/Plan générale.pdf");

    StoredObject empty = picture;
    empty.fileName = QStringLiteral("empty.txt");
    empty.mediaType = QStringLiteral("text/plain");
    empty.content.clear();

    // Version 1.3 with a field of tag 9 after the known ones.
    QByteArray later = encode(picture);
    later[10] = 3;
    later.append(QByteArray("\x09\x00\x03\x00\x00\x00" "abc", 9));

    const bool ok = save(dir.filePath(QStringLiteral("embedded.plob")), encode(picture))
        && save(dir.filePath(QStringLiteral("linked.plob")), encode(linked))
        && save(dir.filePath(QStringLiteral("note.plob")), encode(note(QStringLiteral("Returned damaged; see Σ report."))))
        && save(dir.filePath(QStringLiteral("empty-file.plob")), encode(empty))
        && save(dir.filePath(QStringLiteral("later-minor.plob")), later);
    return ok ? 0 : 1;
}
