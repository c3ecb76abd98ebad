#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QObject;
class QThread;

namespace Tollgard::Tests {

// A private D-Bus daemon with a stand-in for systemd-resolved on it: the
// org.freedesktop.resolve1 service answers GetLink for the links it knows and
// their DNS property (address family and address bytes, as resolved sends
// them). The daemon is stopped by its pid when the fixture ends.
class FakeResolved {
public:
    // Name servers per interface index: (AF_INET or AF_INET6, address bytes).
    using Servers = QMap<int, QList<QPair<int, QByteArray>>>;

    static std::unique_ptr<FakeResolved> Start(const Servers& servers, QString* whyNot);
    ~FakeResolved();
    FakeResolved(const FakeResolved&) = delete;
    FakeResolved& operator=(const FakeResolved&) = delete;

    // The bus address clients connect to.
    QString Address() const { return m_address; }

private:
    FakeResolved() = default;

    QTemporaryDir m_dir;
    qint64 m_daemonPid = 0;
    QString m_address;
    std::unique_ptr<QThread> m_thread;
    QObject* m_service = nullptr;
    QString m_connectionName;
};

} // namespace Tollgard::Tests
