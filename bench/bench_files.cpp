// Loading and saving denomination files of 10^4, 10^5 and 10^6 lines, about a fifth of them
// distinct and a third with a decimal comma. Prints the time per line and the growth factor from
// one size to the next, and loading 10^5 and 10^6 lines against mawk doing the same work on the
// same file in the same rounds (first occurrence kept, case ignored). Then the window's save of
// an unchanged list of 10^5 and 10^6 distinct lines, which first reads the file for what another
// window may have added, against the save as it was before it did (kept below as it was), in the
// same rounds. Machines are noisy: read the ratios. The growth factors have no target: from 10^5
// to 10^6 lines the data outgrows the processor's caches, and how much that costs depends on
// what else the machine is running.

#include "bench_support.h"
#include "cp1251.h"
#include "denomination_files.h"
#include "value_list.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// A figure of an operation that failed measures nothing.
void checkDone(const FileOutcome &outcome)
{
    if (outcome.result != FileResult::Done || outcome.repaired) {
        std::fprintf(stderr, "bench_files: an operation failed\n");
        std::exit(1);
    }
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::median;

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
    double awk; // the dedupe of the same file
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
    for (const std::string &line : text)
        all.append(QString::fromStdString(line), QStringLiteral("0"));

    const int runs = lines >= 1000000 ? 5 : (lines >= 100000 ? 15 : 31);
    std::vector<double> loads;
    std::vector<double> saves;
    std::vector<double> awks;
    ValueList list;
    // In turns with mawk, so that both meet the same state of the machine.
    for (int run = 0; run < runs; ++run) {
        list.clear();
        const auto start = Clock::now();
        const FileOutcome loaded = LoadDenominationFile(0, list);
        loads.push_back(secondsSince(start));
        checkDone(loaded);
        awks.push_back(bench::mawkDedupeSeconds("rus.dms"));
    }
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const FileOutcome saved = SaveDenominationFile(1, all);
        saves.push_back(secondsSince(start));
        checkDone(saved);
    }
    return {lines, median(loads), median(saves), median(awks)};
}

// The save before it kept other windows' additions, as it was: after checking that the file may
// be written, each row's line through the text-mode writer of then, which wrote blocks of 64 KiB
// to a QSaveFile.
class PreviousWriter
{
public:
    explicit PreviousWriter(const char *name)
        : m_save(QString::fromLatin1(name))
    {
        const int fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        ::close(fd);
        m_save.setDirectWriteFallback(true);
        m_ok = m_save.open(QIODevice::WriteOnly);
    }

    void write(const QByteArray &bytes)
    {
        const char *data = bytes.constData();
        const char *const end = data + bytes.size();
        while (data < end) {
            const auto *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(end - data)));
            if (!lf) {
                m_buffer.append(data, end - data);
                break;
            }
            m_buffer.append(data, lf - data);
            m_buffer.append("\r\n", 2);
            data = lf + 1;
            if (m_buffer.size() >= kBlock)
                push();
        }
        if (m_buffer.size() >= kBlock)
            push();
    }

    bool finish()
    {
        push();
        m_ok = m_ok && m_save.flush();
        if (!m_ok)
            m_save.cancelWriting();
        return m_save.commit() && m_ok;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 16;

    void push()
    {
        m_ok = m_ok && m_save.write(m_buffer.constData(), m_buffer.size()) == m_buffer.size();
        m_buffer.clear();
    }

    QSaveFile m_save;
    QByteArray m_buffer;
    bool m_ok = false;
};

bool previousSave(const char *name, const ValueList &list)
{
    PreviousWriter writer(name);
    QByteArray line;
    for (int entry = 0; entry < list.entryCount(); ++entry) {
        line.clear();
        const QByteArray bytes = toAnsi(list.at(entry).key);
        const qsizetype zero = bytes.indexOf('\0');
        line.append(bytes.constData(), zero < 0 ? bytes.size() : zero);
        line.append('\n');
        if (line.size() > 1)
            writer.write(line);
    }
    return writer.finish();
}

struct SaveFigures
{
    int lines;
    double save; // the window's save, which reads the file first
    double previous; // the save as it was
};

SaveFigures measureSaves(int lines)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += (i % 3 == 0 ? std::to_string(i) + ",5" : std::to_string(i * 10)) + "\r\n";
    std::ofstream("ue.dms", std::ios::binary) << bytes;
    ValueList list;
    KnownDenominations known;
    checkDone(LoadDenominationFile(1, list, &known));
    std::vector<double> saves;
    std::vector<double> previous;
    // In turns, so that both meet the same state of the machine.
    for (int run = 0; run < 7; ++run) {
        auto start = Clock::now();
        const FileOutcome saved = SaveDenominationFile(1, list, &known);
        saves.push_back(secondsSince(start));
        checkDone(saved);
        start = Clock::now();
        if (!previousSave("ue.dms", list)) {
            std::fprintf(stderr, "bench_files: the previous save failed\n");
            std::exit(1);
        }
        previous.push_back(secondsSince(start));
    }
    std::ifstream in("ue.dms", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != bytes) {
        std::fprintf(stderr, "bench_files: the saved file differs from the loaded one\n");
        std::exit(1);
    }
    return {lines, median(saves), median(previous)};
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "bench_files: no temporary directory\n");
        return 1;
    }

    std::vector<Figures> figures;
    for (int lines : {10000, 100000, 1000000})
        figures.push_back(measure(lines));
    std::vector<SaveFigures> saves;
    for (int lines : {100000, 1000000})
        saves.push_back(measureSaves(lines));

    std::printf("%9s %11s %12s %12s\n", "lines", "load / mawk", "load growth", "save growth");
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figures &f = figures[i];
        std::printf("%9d %11.2f", f.lines, f.load / f.awk);
        if (i > 0)
            std::printf(
                " %11.2f× %11.2f×", f.load / figures[i - 1].load, f.save / figures[i - 1].save);
        std::printf("\n");
    }
    for (size_t i = 1; i < figures.size(); ++i) {
        const double ratio = figures[i].load / figures[i].awk;
        std::printf("loading %d lines against %s on the same file: %.2f (target: at most 0.5) "
                    "%s\n",
            figures[i].lines, bench::kDedupe, ratio, bench::verdict(ratio, 0.5));
    }

    std::printf("\nsaving an unchanged list of distinct lines\n");
    for (const SaveFigures &f : saves) {
        const double ratio = f.save / f.previous;
        std::printf("saving %d unchanged lines against the previous save: %.2f (target: at most "
                    "1.3) %s\n",
            f.lines, ratio, bench::verdict(ratio, 1.3));
    }
    std::printf("growth of saving from 10^5 to 10^6 lines: %.2f× (no target)\n",
        saves[1].save / saves[0].save);
    return 0;
}
