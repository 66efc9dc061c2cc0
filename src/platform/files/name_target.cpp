/*
 * Follows a path's links to the chain's end and sorts what is there into a kind, with an id for a
 * regular file.
 */
#include "name_target.h"

#include "file_basics.h"
#include "file_ops.h"

#include <QFile>

#include <cerrno>

using namespace FileParts;

NameTarget lookAtName(const QString &path)
{
    NameTarget name;
    if (path.isEmpty())
        return name;
    name.throughLink = FileOps::isLink(QFile::encodeName(path));
    name.target = FileOps::followLinks(path);
    if (name.target.isEmpty()) {
        // This errno is the one followLinks left, so no other call may come between; any reason
        // but EACCES leaves the kind Unknown.
        if (errno == EACCES)
            name.kind = NameTarget::Kind::ForeignLink;
        return name;
    }
    switch (kindOf(name.target)) {
    case Kind::Missing:
        name.kind = NameTarget::Kind::Missing;
        break;
    case Kind::Regular:
        name.kind = NameTarget::Kind::Regular;
        name.id = idOfName(name.target);
        break;
    case Kind::Other:
        name.kind = NameTarget::Kind::Other;
        break;
    case Kind::Unknown:
        break;
    }
    return name;
}
