#pragma once

#include <iterator>

// The currencies that the window offers, in the order of its choice, and the file of each one's
// denominations (in the current directory).
struct Currency
{
    const char *name; // UTF-8, as the window shows it
    const char *fileName;
};

inline constexpr Currency kCurrencies[] = {
    {"рубль", "rus.dms"},
    {"условная единица", "ue.dms"},
};

// The currency of the choice's index; nullptr where the index names none (no choice made).
inline const Currency *currencyAt(int index)
{
    return index >= 0 && index < int(std::size(kCurrencies)) ? &kCurrencies[index] : nullptr;
}
