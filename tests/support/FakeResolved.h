#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

class QObject;
class QThread;

namespace Tollgard::Tests {

class DbusSessionFixture;

// A private D-Bus bus with a stand-in for systemd-resolved on it: the
// org.freedesktop.resolve1 service answers GetLink for the links it knows and
// their DNS property (address family and address bytes, as resolved sends
// them).
class FakeResolved {
public:
    // Name servers per interface index: (AF_INET or AF_INET6, address bytes).
    // Index 0 holds the global servers (resolved.conf's DNS=).
    using Servers = QMap<int, QList<QPair<int, QByteArray>>>;

    static std::unique_ptr<FakeResolved> Start(const Servers& servers, QString* whyNot);
    ~FakeResolved();
    FakeResolved(const FakeResolved&) = delete;
    FakeResolved& operator=(const FakeResolved&) = delete;

    // The bus address clients connect to.
    QString Address() const;

private:
    FakeResolved() = default;

    std::unique_ptr<DbusSessionFixture> m_bus;
    std::unique_ptr<QThread> m_thread;
    QObject* m_service = nullptr;
    QString m_connectionName;
};

} // namespace Tollgard::Tests
