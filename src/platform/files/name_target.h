#pragma once

#include "file_id.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a name stands for now, its links followed by the same rule as every open here.
struct NameTarget
{
    enum class Kind {
        Missing, // nothing at the chain's end
        Regular,
        Other, // a directory, a FIFO, a device
        ForeignLink, // the chain passes a link that may not be followed
        Unknown, // a chain that never ends, or a name that cannot be looked at
    };
    Kind kind = Kind::Unknown;
    bool throughLink = false; // the name itself is a link
    QByteArray target; // the name at the chain's end, empty when it has none
    std::optional<FileId> id; // of a regular file
};
NameTarget lookAtName(const QString &path);
