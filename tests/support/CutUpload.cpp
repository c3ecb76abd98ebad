#include "tests/support/CutUpload.h"

#include "core/common/RemoteUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/time.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <thread>

namespace Tollgard::Tests {

namespace {

const QString Prefix = QStringLiteral("TOLLGARD_CUT_UPLOAD_");

QString TemporaryFileWithBytes(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (Core::RemoteUpload::IsTemporaryName(file.fileName()) && file.size() > 0) {
            return file.filePath();
        }
    }
    return {};
}

// Whether any process has the file open (the server's process that wrote
// it may take a moment to notice its client is gone, and writes what it
// still holds before it lets go).
bool HeldOpen(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        const QDir descriptors(QStringLiteral("/proc/") + process + QStringLiteral("/fd"));
        const QStringList entries = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (QFileInfo(descriptors.filePath(entry)).symLinkTarget() == target) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

QString CutUpload::KillMidway(const QString& childTest, const QMap<QString, QString>& settings,
                              const QString& servedFolder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        environment.insert(Prefix + it.key(), it.value());
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_filter=") + childTest, QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child.waitForStarted()) {
        ADD_FAILURE() << "the uploading child did not start";
        return {};
    }
    // Generous for a loaded machine: the child logs in and sends a third of
    // the file first.
    QString leftover;
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (leftover.isEmpty() && child.state() == QProcess::Running && waited.elapsed() < 60'000) {
        child.waitForReadyRead(20);
        said += child.readAllStandardOutput();
        if (said.contains("held\n")) {
            leftover = TemporaryFileWithBytes(servedFolder);
        }
    }
    const bool running = child.state() == QProcess::Running;
    if (running) {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    }
    child.waitForFinished(30'000);
    if (!running) {
        ADD_FAILURE() << "the uploading child ended by itself, with status " << child.exitCode() << ": "
                      << said.toStdString();
        return {};
    }
    if (leftover.isEmpty()) {
        ADD_FAILURE() << "no temporary file with bytes appeared in " << servedFolder.toStdString();
        return {};
    }
    waited.restart();
    while (HeldOpen(leftover) && waited.elapsed() < 60'000) {
        QThread::msleep(20);
    }
    if (HeldOpen(leftover)) {
        ADD_FAILURE() << "the server still holds " << leftover.toStdString() << " a minute after its client died";
    }
    return leftover;
}

QString CutUpload::Setting(const QString& name) { return qEnvironmentVariable((Prefix + name).toLatin1().constData()); }

QByteArray CutUpload::Content()
{
    // The child never outlives the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QByteArray bytes(Setting(QStringLiteral("SIZE")).toInt(), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

std::function<void(double)> CutUpload::HoldingProgress()
{
    return [](double fraction) {
        if (fraction < 1.0 / 3) {
            return;
        }
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            ::write(STDOUT_FILENO, "held\n", 5);
        }
        // Until the parent's SIGKILL: whatever thread reports, the sending stops here.
        while (true) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    };
}

bool CutUpload::Age(const QString& path, int hours)
{
    const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(hours) * 3600;
    const struct timeval times[2] = {{then, 0}, {then, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace Tollgard::Tests
