// Prints the default list named by its one argument (rus.dms or ue.dms), written with the decimal
// separator that Tallivo reads from the user's locale. The menu launcher creates the missing lists
// with it, so that they convert under the same settings that the program will see: asking the
// program's own code is the one way to be sure that the two agree, also for a locale that the C
// library has not been given.

#include "default_lists.h"
#include "user_locale.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    readDecimalSeparator();
    const std::string bytes
        = defaultList(argv[1], defaultListSeparator(decimalSeparator().unicode()));
    if (bytes.empty())
        return 2;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}
