// What the benchmarks share: the median of a set of times, a ratio's verdict against its target,
// and one run of mawk keeping the first occurrence of each line, case ignored, the baseline that
// loading a file is measured against.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The word every target's line ends with, so that no target is printed without one.
inline const char *verdict(double ratio, double target)
{
    return ratio <= target ? "met" : "MISSED";
}

// mawk by name rather than awk: awk is whichever one the system chose, and gawk is several times
// slower, which would move every ratio measured against it.
inline constexpr char kDedupe[] = "mawk '!seen[tolower($0)]++'";

// Seconds for one run of the dedupe over the file, from its spawn to its exit, its output
// thrown away; ends the benchmark when mawk cannot run.
inline double mawkDedupeSeconds(const std::string &path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "mawk";
    std::string script = "!seen[tolower($0)]++";
    std::string file = path;
    char *argv[] = {program.data(), script.data(), file.data(), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, "mawk", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mawk failed or is missing (tools/install-deps bench)\n");
        std::exit(2);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench
