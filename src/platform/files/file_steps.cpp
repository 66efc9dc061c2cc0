/*
 * Keeps one process-wide record of file steps, from which a test can make a chosen step fail.
 */
#include "file_steps.h"

#include <array>
#include <cstddef>

namespace {
struct StepCounters
{
    std::array<int, kFileStepCount> count {};
    std::array<int, kFileStepCount> armed {};
    void (*observer)(FileStep step) = nullptr;
};

StepCounters &steps()
{
    static StepCounters counters;
    return counters;
}
} // namespace

bool fileStepFails(FileStep step)
{
    StepCounters &s = steps();
    if (s.observer)
        s.observer(step);
    const auto i = std::size_t(step);
    // Counting comes first: armed at 2, the first call gives 1 and passes, the second fails, the
    // third passes. Zero matches nothing, as counts start at 1.
    return ++s.count[i] == s.armed[i];
}

void resetFileSteps()
{
    steps() = StepCounters {};
}

void failFileStep(FileStep step, int n)
{
    steps().armed[std::size_t(step)] = n;
}

int fileStepCount(FileStep step)
{
    return steps().count[std::size_t(step)];
}

void observeFileSteps(void (*observer)(FileStep step))
{
    steps().observer = observer;
}
