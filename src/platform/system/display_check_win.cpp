#include "display_check.h"

// A Windows session always has its desktop.
bool reportMissingDisplay()
{
    return false;
}

PlatformFailureReport::PlatformFailureReport() = default;

PlatformFailureReport::~PlatformFailureReport() = default;
