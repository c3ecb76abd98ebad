#pragma once

// Helpers shared by the file-transfer benchmarks: a big file of random
// bytes, timing, peak memory of this process and of a child run under
// /usr/bin/time.
#include "bench/Paired.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace TransferBench {

inline bool WriteRandomFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
    }
    return true;
}

// Resets this process's peak resident size (Linux: clear_refs 5).
inline void ResetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write("5");
    }
}

// A memory figure of this process's /proc status ("VmHWM:", "VmRSS:") in MiB.
inline double StatusMemoryMiB(const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// This process's peak resident size in MiB since the last reset.
inline double PeakMemoryMiB() { return StatusMemoryMiB("VmHWM:"); }

// This process's resident size in MiB now.
inline double ResidentMemoryMiB() { return StatusMemoryMiB("VmRSS:"); }

struct ToolRun {
    bool Ok = false;
    double Seconds = 0;
    double PeakMiB = 0;
    QByteArray Errors;
};

// Runs the program under /usr/bin/time for its peak resident size.
inline ToolRun RunTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    const Paired::Run run = Paired::RunProcess(program, arguments, input);
    return {run.Ok, run.Seconds, run.PeakMiB, run.Errors};
}

inline double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

inline void PrintRow(const char* what, double megabytes, double seconds, double peakMiB)
{
    std::printf("%-34s %8.1f MB/s  (%6.2f s)  peak RSS %7.1f MiB\n", what, megabytes / seconds, seconds, peakMiB);
}

// One side's transfer: an error text, empty on success.
using OurTransfer = std::function<QString()>;
using ToolTransfer = std::function<ToolRun()>;

// Alternates ours and the tool's download, then ours and the tool's upload,
// for the given rounds, and prints medians, peak memory and the ratios.
// Returns the process exit code.
inline int RunComparison(const char* title, const char* toolName, qint64 bytes, int rounds, double target,
                         const OurTransfer& oursDown, const ToolTransfer& toolDown, const OurTransfer& oursUp,
                         const ToolTransfer& toolUp)
{
    ResetPeakMemory();
    const double idlePeak = PeakMemoryMiB();
    QList<double> seconds[4];
    double peaks[4] = {};
    const auto runOurs = [&](int slot, const OurTransfer& transfer) {
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const QString error = transfer();
        seconds[slot] << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        peaks[slot] = std::max(peaks[slot], PeakMemoryMiB());
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        return error.isEmpty();
    };
    const auto runTool = [&](int slot, const ToolTransfer& transfer) {
        const ToolRun run = transfer();
        seconds[slot] << run.Seconds;
        peaks[slot] = std::max(peaks[slot], run.PeakMiB);
        if (!run.Ok) {
            std::fprintf(stderr, "%s failed: %s\n", toolName, run.Errors.constData());
        }
        return run.Ok;
    };
    for (int round = 0; round < rounds; ++round) {
        if (!runOurs(0, oursDown) || !runTool(1, toolDown) || !runOurs(2, oursUp) || !runTool(3, toolUp)) {
            return 1;
        }
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%s, %.0f MB, median of %d; each figure includes connect and login; peak RSS of the whole\n"
                "process (ours idles at %.1f MiB before any transfer)\n",
                title, mb, rounds, idlePeak);
    const QByteArray tool(toolName);
    PrintRow("download Tollgard", mb, Median(seconds[0]), peaks[0]);
    PrintRow(("download " + tool).constData(), mb, Median(seconds[1]), peaks[1]);
    PrintRow("upload Tollgard", mb, Median(seconds[2]), peaks[2]);
    PrintRow(("upload " + tool).constData(), mb, Median(seconds[3]), peaks[3]);
    std::printf("throughput ratio Tollgard / %s: download %.2f, upload %.2f   (target >= %.2f)\n", toolName,
                Median(seconds[1]) / Median(seconds[0]), Median(seconds[3]) / Median(seconds[2]), target);
    return 0;
}

} // namespace TransferBench
