#pragma once

// The lists that a first start gives the lists' folder where they are missing, and the one rule
// for their decimal separator. Both launchers and the installer (through the Windows launcher)
// write them from here; plain C++, since the Windows launcher does without Qt.

#include <string>
#include <string_view>

// The lists' file names, in the order they are written.
inline constexpr std::string_view kDefaultListNames[] = {"rus.dms", "ue.dms"};

// The separator that the lists are written with, from the first character of the decimal symbol
// that the program reads (a point when it cannot be read): a point where the program writes one,
// otherwise the comma, since a symbol that a list cannot hold leaves the lists as they are.
char defaultListSeparator(char32_t programSeparator);

// The bytes of the default list NAME with SEPARATOR for its decimal comma; empty for a name that
// is not one of kDefaultListNames.
std::string defaultList(std::string_view name, char separator);
