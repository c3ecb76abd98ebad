#include "tests/support/RunProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

ProcessOutput RunProcess(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << program.toStdString() << ": " << process.errorString().toStdString();
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    ProcessOutput output;
    output.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.StdOut = process.readAllStandardOutput();
    output.StdErr = process.readAllStandardError();
    return output;
}

} // namespace Tollgard::Tests
