#pragma once

// The steps a TextWriter takes. With TALLIVO_FAULT_SEAM, a build for the tests only, they are
// counted, a test may make one of them fail as the system call would, and it may watch them;
// without it, as in the shipped program, nothing of this is there.

// An in-place replace first writes and syncs a copy of the new content beside the file (Write,
// Flush, SyncDirectory), then the file itself (Write, Truncate, Flush, Close) and removes the copy.
enum class FileStep { Write, Flush, Close, Rename, SyncDirectory, Truncate, RemoveCopy };
inline constexpr int kFileStepCount = 7;

#ifdef TALLIVO_FAULT_SEAM
// Counts the step and tells the observer; true when the test armed it to fail.
bool fileStepFails(FileStep step);

// Counts and armed steps back to nothing, and no observer.
void resetFileSteps();
// The n-th step of that kind from the last reset on fails, once (n counted from 1; 0 disarms).
void failFileStep(FileStep step, int n);
int fileStepCount(FileStep step);
// Called at every step, before it is taken.
void observeFileSteps(void (*observer)(FileStep step));
#else
constexpr bool fileStepFails(FileStep)
{
    return false;
}
#endif
