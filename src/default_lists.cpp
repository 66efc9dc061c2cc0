#include "default_lists.h"

// The lists' bytes, built from packaging/defaults, which is also what a Linux install ships.
#include "default_lists_bytes.h"

char defaultListSeparator(char32_t programSeparator)
{
    return programSeparator == U'.' ? '.' : ',';
}

std::string defaultList(std::string_view name, char separator)
{
    std::string bytes;
    if (name == kDefaultListNames[0])
        bytes.assign(kDefaultRublesBytes, sizeof kDefaultRublesBytes - 1);
    else if (name == kDefaultListNames[1])
        bytes.assign(kDefaultUnitsBytes, sizeof kDefaultUnitsBytes - 1);
    for (char &c : bytes) {
        if (c == ',')
            c = separator;
    }
    return bytes;
}
