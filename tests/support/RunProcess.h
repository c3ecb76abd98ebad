#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Tollgard::Tests {

struct ProcessOutput {
    int ExitCode = -1;
    QByteArray StdOut;
    QByteArray StdErr;
};

// Runs a program to completion (up to 60 s), feeding it `input` on standard
// input. A program that cannot be started or does not finish fails the test.
ProcessOutput RunProcess(const QString& program, const QStringList& arguments, const QByteArray& input = {});

} // namespace Tollgard::Tests
