// What the Linux menu's launcher asks of the program's own code about the lists, so that the
// launcher and the program agree by construction, also for a locale that the C library has not
// been given:
//   tallivo-lists default NAME  prints the default list NAME (rus.dms or ue.dms), written with the
//                               decimal separator that Tallivo reads from the user's locale, and
//                               exits with 1 when it cannot write all of it;
//   tallivo-lists holds FILE    exits with 0 when FILE holds a denomination as a load reads it,
//                               with 1 when it holds none.
// The exit status is 2 on a misuse (unknown use, a name that is no default list) or a FILE that
// cannot be read (missing, not a regular file, refused, a read error), with nothing printed: the
// launcher has said what the user needs to know by then.

#include "default_lists.h"
#include "list_content.h"
#include "user_locale.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {
constexpr int kNoAnswer = 2;

int printDefaultList(const char *name)
{
    readDecimalSeparator();
    const std::string bytes = defaultList(name, defaultListSeparator(decimalSeparator().unicode()));
    if (bytes.empty())
        return kNoAnswer;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

int holdsDenomination(const char *file)
{
    // Opened by its name from its folder, as the program opens its lists: a home folder's path
    // may hold bytes that a QString does not keep.
    std::string name(file);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? std::string("/") : name.substr(0, slash);
        if (::chdir(folder.c_str()) != 0)
            return kNoAnswer;
        name.erase(0, slash + 1);
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    if (name.empty() || QFile::encodeName(path).toStdString() != name)
        return kNoAnswer;
    switch (listContent(path)) {
    case ListContent::Denomination:
        return 0;
    case ListContent::NoDenomination:
        return 1;
    case ListContent::Unreadable:
        break;
    }
    return kNoAnswer;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return kNoAnswer;
    if (std::strcmp(argv[1], "default") == 0)
        return printDefaultList(argv[2]);
    if (std::strcmp(argv[1], "holds") == 0)
        return holdsDenomination(argv[2]);
    return kNoAnswer;
}
