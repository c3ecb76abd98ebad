#include "tests/support/DbusSessionFixture.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace Tollgard::Tests {

namespace {

const QString SessionConfig = QStringLiteral("/usr/share/dbus-1/session.conf");

} // namespace

std::optional<QString> DbusSessionFixture::UnavailableReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        return QStringLiteral("dbus-daemon is not installed");
    }
    if (!QFile::exists(SessionConfig)) {
        return QStringLiteral("no D-Bus session configuration");
    }
    return std::nullopt;
}

std::unique_ptr<DbusSessionFixture> DbusSessionFixture::Start()
{
    std::unique_ptr<DbusSessionFixture> bus(new DbusSessionFixture);
    const QString socket = bus->m_dir.filePath(QStringLiteral("bus"));
    bus->m_process.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + SessionConfig, QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:path=") + socket});
    if (!bus->m_process.waitForStarted(5000) || !bus->m_process.waitForReadyRead(5000)) {
        ADD_FAILURE() << "dbus-daemon did not start: " << bus->m_process.readAllStandardError().toStdString();
        return nullptr;
    }
    bus->m_address = QString::fromUtf8(bus->m_process.readLine()).trimmed();
    if (bus->m_address.isEmpty()) {
        ADD_FAILURE() << "dbus-daemon printed no address";
        return nullptr;
    }
    return bus;
}

DbusSessionFixture::~DbusSessionFixture()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
}

} // namespace Tollgard::Tests
