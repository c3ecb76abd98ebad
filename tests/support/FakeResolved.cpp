#include "tests/support/FakeResolved.h"

#include "tests/support/DbusSessionFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

namespace {

struct ResolvedAddress {
    int Family = 0;
    QByteArray Bytes;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedAddress& address)
{
    argument.beginStructure();
    argument << address.Family << address.Bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedAddress& address)
{
    argument.beginStructure();
    argument >> address.Family >> address.Bytes;
    argument.endStructure();
    return argument;
}

// One entry of the manager's DNS property: interface index (0 global), family, bytes.
struct ResolvedIndexedAddress {
    int Index = 0;
    int Family = 0;
    QByteArray Bytes;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedIndexedAddress& address)
{
    argument.beginStructure();
    argument << address.Index << address.Family << address.Bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedIndexedAddress& address)
{
    argument.beginStructure();
    argument >> address.Index >> address.Family >> address.Bytes;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ResolvedAddress)
Q_DECLARE_METATYPE(ResolvedIndexedAddress)

namespace Tollgard::Tests {
namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.resolve1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/resolve1");

class ResolvedObject : public QDBusVirtualObject {
public:
    explicit ResolvedObject(FakeResolved::Servers servers) : m_servers(std::move(servers)) {}
    void SetConnection(const QDBusConnection& connection) { m_connection = connection; }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() == QStringLiteral("GetLink") && message.path() == ManagerPath) {
            const int index = message.arguments().value(0).toInt();
            if (index == 0 || !m_servers.contains(index)) {
                m_connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.resolve1.NoSuchLink"),
                                                           QStringLiteral("no such link")));
                return true;
            }
            m_connection.send(message.createReply(
                QVariant::fromValue(QDBusObjectPath(ManagerPath + QStringLiteral("/link/_%1").arg(index)))));
            return true;
        }
        if (message.member() == QStringLiteral("Get") && message.path() == ManagerPath &&
            message.arguments().value(1).toString() == QStringLiteral("DNS")) {
            // Index 0: the global servers.
            QList<ResolvedIndexedAddress> addresses;
            for (const auto& [family, bytes] : m_servers.value(0)) {
                addresses.append({0, family, bytes});
            }
            m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(addresses)))));
            return true;
        }
        if (message.member() == QStringLiteral("Get") &&
            message.path().startsWith(ManagerPath + QStringLiteral("/link/_")) &&
            message.arguments().value(1).toString() == QStringLiteral("DNS")) {
            const int index = message.path().mid(ManagerPath.size() + 7).toInt();
            QList<ResolvedAddress> addresses;
            for (const auto& [family, bytes] : m_servers.value(index)) {
                addresses.append({family, bytes});
            }
            m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(addresses)))));
            return true;
        }
        return false;
    }

private:
    FakeResolved::Servers m_servers;
    QDBusConnection m_connection{QString()};
};

} // namespace

std::unique_ptr<FakeResolved> FakeResolved::Start(const Servers& servers, QString* whyNot)
{
    if (const auto reason = DbusSessionFixture::UnavailableReason()) {
        *whyNot = *reason;
        return nullptr;
    }
    std::unique_ptr<FakeResolved> fake(new FakeResolved());
    fake->m_bus = DbusSessionFixture::Start();
    if (!fake->m_bus) {
        *whyNot = QStringLiteral("the private bus did not start");
        return nullptr;
    }
    const QString address = fake->m_bus->Address();
    static int instances = 0;
    const int instance = ++instances;

    qDBusRegisterMetaType<ResolvedAddress>();
    qDBusRegisterMetaType<QList<ResolvedAddress>>();
    qDBusRegisterMetaType<ResolvedIndexedAddress>();
    qDBusRegisterMetaType<QList<ResolvedIndexedAddress>>();
    // The service answers from a thread of its own, so that a client blocking
    // on this thread still gets its replies.
    fake->m_connectionName = QStringLiteral("fake-resolved-%1").arg(instance);
    fake->m_thread = std::make_unique<QThread>();
    fake->m_thread->start();
    auto* service = new ResolvedObject(servers);
    fake->m_service = service;
    service->moveToThread(fake->m_thread.get());
    bool registered = false;
    const QString connectionName = fake->m_connectionName;
    QMetaObject::invokeMethod(
        service,
        [&registered, service, address, connectionName] {
            QDBusConnection connection = QDBusConnection::connectToBus(address, connectionName);
            service->SetConnection(connection);
            registered = connection.isConnected() &&
                         connection.registerVirtualObject(ManagerPath, service, QDBusConnection::SubPath) &&
                         connection.registerService(ServiceName);
        },
        Qt::BlockingQueuedConnection);
    if (!registered) {
        *whyNot = QStringLiteral("the stand-in resolve1 service could not register on the private bus");
        return nullptr;
    }
    return fake;
}

QString FakeResolved::Address() const { return m_bus->Address(); }

FakeResolved::~FakeResolved()
{
    if (m_thread) {
        const QString name = m_connectionName;
        QMetaObject::invokeMethod(
            m_service, [name] { QDBusConnection::disconnectFromBus(name); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_service;
    }
}

} // namespace Tollgard::Tests
