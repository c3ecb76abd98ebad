#pragma once

// Paired comparisons for the benchmarks that measure us against a standard
// tool. Both sides run as whole processes (ours is this benchmark started
// again with a one-shot mode), timed by this process from start to exit and
// measured for peak memory the same way (/usr/bin/time's maximum resident
// size); the two sides alternate, A B then B A, over several pairs, and each
// pair gives one ratio, so a drift in the machine's speed moves both sides of
// a ratio alike. Rows print the median and the range of those ratios.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace Paired {

struct Run {
    bool Ok = false;
    double Seconds = 0;
    double PeakMiB = 0;
    // User and system time, its children included: on a loaded machine it
    // moves less than the wall time.
    double CpuSeconds = 0;
    QByteArray Output;
    QByteArray Errors;
};

// Whole-process run under /usr/bin/time (for the peak resident size); the wall
// time is taken here around the start and the exit. `whileRunning`, when
// given, is called once shortly after the start (to look at the server's side
// of the connection), not counted apart from the time it takes.
inline Run RunProcess(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      const std::function<void()>& whileRunning = {}, int timeoutMs = 600'000)
{
    QProcess process;
    QStringList timed{QStringLiteral("-f"), QStringLiteral("TGPEAK %M %U %S"), program};
    timed << arguments;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("/usr/bin/time"), timed);
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    if (whileRunning) {
        process.waitForFinished(150);
        if (process.state() != QProcess::NotRunning) {
            whileRunning();
        }
    }
    process.waitForFinished(timeoutMs);
    Run run;
    run.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.Output = process.readAllStandardOutput();
    run.Errors = process.readAllStandardError();
    run.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const qsizetype at = run.Errors.lastIndexOf("TGPEAK ");
    if (at >= 0) {
        const QList<QByteArray> fields = run.Errors.mid(at + 7).trimmed().split(' ');
        run.PeakMiB = fields.value(0).toDouble() / 1024.0;
        run.CpuSeconds = fields.value(1).toDouble() + fields.value(2).toDouble();
        run.Errors.truncate(at);
    }
    if (!run.Ok) {
        std::fprintf(stderr, "%s failed: %s%s\n", qPrintable(program), run.Output.constData(), run.Errors.constData());
    }
    return run;
}

// This benchmark run again as a whole process, with a mode of its own.
inline Run RunSelf(const QStringList& arguments, const std::function<void()>& whileRunning = {})
{
    return RunProcess(QCoreApplication::applicationFilePath(), arguments, {}, whileRunning);
}

struct Spread {
    double Median = 0;
    double Min = 0;
    double Max = 0;
};

inline Spread Summarise(QList<double> values)
{
    if (values.isEmpty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.first(), values.last()};
}

// "1.23 (1.10-1.41)"
inline QByteArray Format(const Spread& spread, int decimals = 2)
{
    return QByteArray::number(spread.Median, 'f', decimals) + " (" + QByteArray::number(spread.Min, 'f', decimals) +
           "-" + QByteArray::number(spread.Max, 'f', decimals) + ")";
}

// One side of a pair: a whole-process run, or nothing when it failed.
using Side = std::function<std::optional<Run>()>;

struct Pairs {
    QList<Run> A;
    QList<Run> B;
    QList<double> Ratios; // A's seconds over B's, pair by pair

    Spread SecondsA() const { return Over(A, &Run::Seconds); }
    Spread SecondsB() const { return Over(B, &Run::Seconds); }
    Spread PeakA() const { return Over(A, &Run::PeakMiB); }
    Spread PeakB() const { return Over(B, &Run::PeakMiB); }
    Spread CpuA() const { return Over(A, &Run::CpuSeconds); }
    Spread CpuB() const { return Over(B, &Run::CpuSeconds); }
    // A's CPU time over B's, pair by pair.
    Spread CpuRatio() const
    {
        QList<double> ratios;
        for (qsizetype i = 0; i < A.size() && i < B.size(); ++i) {
            ratios << (B[i].CpuSeconds > 0 ? A[i].CpuSeconds / B[i].CpuSeconds : 0);
        }
        return Summarise(ratios);
    }
    Spread Ratio() const { return Summarise(Ratios); }
    // B's seconds over A's: a throughput ratio.
    Spread Speedup() const
    {
        QList<double> inverse;
        for (double r : Ratios) {
            inverse << 1.0 / r;
        }
        return Summarise(inverse);
    }

private:
    static Spread Over(const QList<Run>& runs, double Run::*field)
    {
        QList<double> values;
        for (const Run& run : runs) {
            values << run.*field;
        }
        return Summarise(values);
    }
};

// One warm-up of each side, then `pairs` pairs, alternating which side goes
// first. Returns nothing when a run failed.
inline std::optional<Pairs> Compare(int pairs, const Side& a, const Side& b)
{
    if (!a() || !b()) {
        return std::nullopt;
    }
    Pairs result;
    for (int i = 0; i < pairs; ++i) {
        std::optional<Run> first = i % 2 ? b() : a();
        if (!first) {
            return std::nullopt;
        }
        std::optional<Run> second = i % 2 ? a() : b();
        if (!second) {
            return std::nullopt;
        }
        result.A << (i % 2 ? *second : *first);
        result.B << (i % 2 ? *first : *second);
        result.Ratios << result.A.last().Seconds / result.B.last().Seconds;
    }
    return result;
}

// Wraps a run that must succeed into a Side.
inline Side Checked(std::function<Run()> run)
{
    return [run = std::move(run)]() -> std::optional<Run> {
        Run done = run();
        if (!done.Ok) {
            return std::nullopt;
        }
        return done;
    };
}

// A transfer row: each side's median throughput and peak memory, and our
// throughput over the tool's, median (range) of the pairs.
inline void PrintThroughput(const char* label, double megabytes, const Pairs& pairs, const char* tool,
                            const QString& settings, double target)
{
    std::printf("%s [%s]: Tollgard %.1f MB/s, %.1f MB; %s %.1f MB/s, %.1f MB; ratio %s (target >= %.2f)\n", label,
                qPrintable(settings), megabytes / pairs.SecondsA().Median, pairs.PeakA().Median, tool,
                megabytes / pairs.SecondsB().Median, pairs.PeakB().Median, Format(pairs.Speedup()).constData(), target);
}

} // namespace Paired
