// Loading and saving denomination files of 10^4, 10^5 and 10^6 lines, about a fifth of them
// distinct and a third with a decimal comma. Prints the time per line, the growth factor from one
// size to the next, and loading 10^6 lines against awk doing the same work on the same file in
// the same run (first occurrence kept, case ignored). Machines are noisy: read the ratios.

#include "denomination_files.h"
#include "message.h"
#include "value_list.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Distinct denominations: every third with a decimal comma. The first lines bring each one in,
// the rest repeat them in random order.
std::vector<std::string> makeLines(int lines)
{
    const int distinct = lines / 5;
    std::vector<std::string> keys;
    keys.reserve(size_t(distinct));
    for (int i = 0; i < distinct; ++i)
        keys.push_back(i % 3 == 0 ? std::to_string(i) + ",5" : std::to_string(i * 10));
    std::mt19937 random(12345u);
    std::uniform_int_distribution<int> pick(0, distinct - 1);
    std::vector<std::string> out;
    out.reserve(size_t(lines));
    for (int line = 0; line < lines; ++line)
        out.push_back(keys[size_t(line < distinct ? line : pick(random))]);
    return out;
}

struct Figures
{
    int lines;
    double load;
    double save;
};

Figures measure(int lines)
{
    const std::vector<std::string> text = makeLines(lines);
    std::string bytes;
    for (const std::string &line : text)
        bytes += line + "\r\n";
    std::ofstream("rus.dms", std::ios::binary) << bytes;
    // Every line as a row of its own, repeats included, for the save to write them all.
    ValueList all;
    all.beginUpdate();
    for (const std::string &line : text)
        all.insertRow(QString::fromStdString(line), QStringLiteral("0"), true);
    all.endUpdate();

    const int runs = lines >= 1000000 ? 5 : (lines >= 100000 ? 9 : 31);
    std::vector<double> loads;
    std::vector<double> saves;
    ValueList list;
    for (int run = 0; run < runs; ++run) {
        list.clear();
        const auto start = Clock::now();
        LoadDenominationFile(0, list);
        loads.push_back(secondsSince(start));
    }
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        SaveDenominationFile(1, all);
        saves.push_back(secondsSince(start));
    }
    return {lines, median(loads), median(saves)};
}

double awkSeconds(const char *name)
{
    const std::string command = std::string("awk '!seen[tolower($0)]++' ") + name + " >/dev/null";
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_files: awk failed\n");
            std::exit(1);
        }
        times.push_back(secondsSince(start));
    }
    return median(times);
}
} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "bench_files: no temporary directory\n");
        return 1;
    }
    int messages = 0;
    setMessageHandler([&messages](const QString &) { ++messages; });

    std::vector<Figures> figures;
    for (int lines : {10000, 100000, 1000000})
        figures.push_back(measure(lines));
    // The file of the last size is still there: awk reads the very same bytes.
    const double awk = awkSeconds("rus.dms");
    if (messages != 0) {
        std::fprintf(stderr, "bench_files: an operation failed\n");
        return 1;
    }

    std::printf(
        "%9s %12s %12s %9s %9s\n", "lines", "load ns/line", "save ns/line", "load ×", "save ×");
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figures &f = figures[i];
        std::printf("%9d %12.1f %12.1f", f.lines, f.load / f.lines * 1e9, f.save / f.lines * 1e9);
        if (i > 0)
            std::printf(" %9.2f %9.2f", f.load / figures[i - 1].load, f.save / figures[i - 1].save);
        std::printf("\n");
    }
    const double growth = figures[2].load / figures[1].load;
    const double ratio = figures[2].load / awk;
    std::printf("growth of loading from 10^5 to 10^6 lines: %.2f× (target: under 12×) %s\n", growth,
        growth < 12 ? "met" : "MISSED");
    std::printf("loading 10^6 lines against awk '!seen[tolower($0)]++': %.2f (target: at most "
                "0.5) %s\n",
        ratio, ratio <= 0.5 ? "met" : "MISSED");
    return 0;
}
