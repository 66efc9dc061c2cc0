/*
 * Both members are defaulted, so the handle simply stays null.
 */
#include "running_mark.h"

RunningMark::RunningMark() = default;

RunningMark::~RunningMark() = default;
