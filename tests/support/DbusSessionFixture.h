#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// A private D-Bus session bus (dbus-daemon with the stock session
// configuration, listening on a socket in a throwaway folder), stopped by its
// pid when the instance dies. Tests connect to Address() by name, so the
// process's own session bus is never touched.
class DbusSessionFixture {
public:
    // Why no bus can run here, or nothing when it can.
    static std::optional<QString> UnavailableReason();
    // Starts a bus; fails the calling test (and returns null) when it cannot.
    static std::unique_ptr<DbusSessionFixture> Start();

    ~DbusSessionFixture();
    DbusSessionFixture(const DbusSessionFixture&) = delete;
    DbusSessionFixture& operator=(const DbusSessionFixture&) = delete;

    QString Address() const { return m_address; }

private:
    DbusSessionFixture() = default;

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

} // namespace Tollgard::Tests
