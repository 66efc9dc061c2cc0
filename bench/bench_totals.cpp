// The total of a long list against awk summing the same rows from a file, in the same run.
// Prints only ratios: the total's time over awk's at the largest size (target at most 0.5) and
// the growth factor from 10^5 to 10^6 rows (linear is 10).
//
//   bench_totals [repetitions]

#include "bench_support.h"
#include "totals.h"
#include "value_list.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each set of rows is built twice from one loop, as a list in memory and as a text file, so that
// both sides sum the same data. The list's total is timed at two sizes, the smaller serving only
// the growth factor, and awk at the larger. The two printed totals are then compared as text, and
// that comparison alone decides between exit status 0 and 1; a missed target does not change it.
// Failed preparation or a failed awk run ends with status 2.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Prints no newline, since the output is compared character for character with the formatted
// total.
const char kAwkProgram[] = "{ s += $1 * $2 } END { printf \"%.2f\", s }";

struct Rows
{
    ValueList list;
    QString file;
};

// Denominations with a point, counts from a fixed pseudo-random sequence, so every run sums the
// same rows.
void makeRows(Rows &rows, int size, const QString &directory)
{
    // The smallest value is 0.01 and counts are whole, so two decimals hold the exact sum. The
    // index below is taken modulo 12, which must stay equal to the length of this array.
    static const char *const kDenominations[]
        = {"5000", "1000", "500", "100", "50", "10", "5", "1", "0.5", "0.1", "0.05", "0.01"};
    QByteArray text;
    std::uint32_t seed = 12345;
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, the same on every platform. The first step gives
        // 3554416254, whose upper 16 bits are 54236, so the first row is 5000=236.
        seed = seed * 1103515245u + 12345u;
        const char *denomination = kDenominations[i % 12];
        const QByteArray count = QByteArray::number((seed >> 16) % 1000);
        rows.list.append(QString::fromLatin1(denomination), QString::fromLatin1(count));
        text += denomination;
        text += '=';
        text += count;
        text += '\n';
    }
    rows.file = directory + QStringLiteral("/rows-%1.txt").arg(size);
    QFile file(rows.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        std::fprintf(stderr, "bench_totals: cannot write %s\n", qPrintable(rows.file));
        std::exit(2);
    }
}

using bench::median;

// Times adding and formatting together, because awk's run includes its printf too. The list is
// already filled, whereas awk's time also covers starting the process and parsing the file.
double timeTotal(const Rows &rows, int repetitions, QString &shown)
{
    std::vector<double> samples;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        // The point is passed to both calls: the denominations are written with it, and the result
        // has to match awk's text.
        shown = FormatTotal(calculateTotal(rows.list, QLatin1Char('.')), QLatin1Char('.'));
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return median(samples);
}

// Runs awk with its output in a pipe, which is read after the clock stops.
double timeAwk(const Rows &rows, int repetitions, std::string &shown)
{
    const QByteArray path = rows.file.toLocal8Bit();
    std::vector<double> samples;
    for (int r = 0; r < repetitions; ++r) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        char awk[] = "awk";
        char separator[] = "-F=";
        std::string program = kAwkProgram;
        std::string file = path.toStdString();
        char *argv[] = {awk, separator, program.data(), file.data(), nullptr};
        pid_t pid = 0;
        const auto start = Clock::now();
        const int spawned = posix_spawnp(&pid, "awk", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must go, or the read loop below would never meet end
        // of file.
        close(pipeEnds[1]);
        int status = 0;
        // Waiting before reading works only because awk prints one short number; output larger
        // than the pipe's capacity would block awk and this wait forever.
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_totals: awk failed\n");
            std::exit(2);
        }
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        shown.clear();
        char buffer[256];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            shown.append(buffer, size_t(got));
        close(pipeEnds[0]);
    }
    return median(samples);
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number becomes 0 in atoi and is raised to 1, so the median always has a
    // sample.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir directory;
    if (!directory.isValid()) {
        std::fprintf(stderr, "bench_totals: no temporary directory\n");
        return 2;
    }

    Rows small;
    Rows large;
    makeRows(small, 100000, directory.path());
    makeRows(large, 1000000, directory.path());

    QString smallShown;
    QString largeShown;
    std::string awkShown;
    const double smallTime = timeTotal(small, repetitions, smallShown);
    const double largeTime = timeTotal(large, repetitions, largeShown);
    const double awkTime = timeAwk(large, repetitions, awkShown);

    std::printf("rows: 10^6, median of %d runs each\n", repetitions);
    std::printf("total shown: %s, awk printed: %s (%s)\n", qPrintable(largeShown), awkShown.c_str(),
        largeShown.toStdString() == awkShown ? "equal" : "DIFFERENT");
    const double againstAwk = largeTime / awkTime;
    std::printf("time against awk: %.3f (target at most 0.5) %s\n", againstAwk,
        bench::verdict(againstAwk, 0.5));
    std::printf("growth 10^5 -> 10^6 rows: %.2f (linear is 10)\n", largeTime / smallTime);
    return largeShown.toStdString() == awkShown ? 0 : 1;
}
