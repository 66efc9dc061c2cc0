// Prints the decimal separator that Tallivo reads from the user's locale, as UTF-8 and a line end.
// The menu launcher writes the default denominations with it, so that they convert under the
// same settings that the program will see: asking the program's own code is the one way to be
// sure that the two agree, also for a locale that the C library has not been given.

#include "user_locale.h"

#include <cstdio>

int main()
{
    readDecimalSeparator();
    const QByteArray separator = QString(decimalSeparator()).toUtf8();
    std::printf("%s\n", separator.constData());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
