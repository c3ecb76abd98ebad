#include "core/diagnostics/DeviceNetworkInfoService.h"

#include "core/common/ExceptionChainFormatter.h"
#include "core/diagnostics/DiagnosticsLog.h"
#include "core/dyndns/LocalNetworkInterfaceLookup.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>

#include <qcoro/qcorosignal.h>

#include <arpa/inet.h>

namespace Tollgard::Core::Diagnostics {
namespace {

constexpr int DBusTimeoutMs = 1000;
const QString ResolvedService = QStringLiteral("org.freedesktop.resolve1");
const QString ResolvedPath = QStringLiteral("/org/freedesktop/resolve1");

QByteArray ReadSystemFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Files under /proc report size 0: read to the end.
    return file.readAll();
}

// One D-Bus call awaited without blocking the calling thread: the reply, or
// nothing on an error or no answer within the time-out.
QCoro::Task<std::optional<QDBusMessage>> CallAsync(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, DBusTimeoutMs));
    if (!watcher.isFinished()) {
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return std::nullopt;
    }
    co_return reply;
}

QDBusMessage GetDnsProperty(const QString& path, const QString& interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        ResolvedService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("DNS");
    return get;
}

void AppendIPv4(QList<QString>& servers, int family, const QByteArray& bytes)
{
    if (family == AF_INET && bytes.size() == 4) {
        quint32 value = 0;
        std::memcpy(&value, bytes.constData(), 4);
        servers.append(QHostAddress(ntohl(value)).toString());
    }
}

// The link's name servers from systemd-resolved; none when it does not run
// or does not know the link.
QCoro::Task<std::optional<QList<QString>>> ResolvedLinkDnsServersAsync(QDBusConnection bus, int interfaceIndex)
{
    QDBusMessage getLink = QDBusMessage::createMethodCall(
        ResolvedService, ResolvedPath, QStringLiteral("org.freedesktop.resolve1.Manager"), QStringLiteral("GetLink"));
    getLink << interfaceIndex;
    const std::optional<QDBusMessage> linkReply = co_await CallAsync(bus, getLink);
    if (!linkReply) {
        co_return std::nullopt;
    }
    const QDBusObjectPath link = qvariant_cast<QDBusObjectPath>(linkReply->arguments().first());
    const std::optional<QDBusMessage> dnsReply =
        co_await CallAsync(bus, GetDnsProperty(link.path(), QStringLiteral("org.freedesktop.resolve1.Link")));
    if (!dnsReply) {
        co_return std::nullopt;
    }
    // a(iay): address family and address bytes.
    const QDBusArgument entries =
        qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(dnsReply->arguments().first()).variant());
    QList<QString> servers;
    entries.beginArray();
    while (!entries.atEnd()) {
        int family = 0;
        QByteArray bytes;
        entries.beginStructure();
        entries >> family >> bytes;
        entries.endStructure();
        AppendIPv4(servers, family, bytes);
    }
    entries.endArray();
    co_return servers;
}

// The servers of resolved's global setting (DNS= in resolved.conf), which
// apply to links that have none of their own.
QCoro::Task<QList<QString>> ResolvedGlobalDnsServersAsync(QDBusConnection bus)
{
    const std::optional<QDBusMessage> reply =
        co_await CallAsync(bus, GetDnsProperty(ResolvedPath, QStringLiteral("org.freedesktop.resolve1.Manager")));
    QList<QString> servers;
    if (!reply) {
        co_return servers;
    }
    // a(iiay): interface index (0 for the global ones), family, bytes.
    const QDBusArgument entries =
        qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(reply->arguments().first()).variant());
    entries.beginArray();
    while (!entries.atEnd()) {
        int index = 0;
        int family = 0;
        QByteArray bytes;
        entries.beginStructure();
        entries >> index >> family >> bytes;
        entries.endStructure();
        if (index == 0) {
            AppendIPv4(servers, family, bytes);
        }
    }
    entries.endArray();
    co_return servers;
}

} // namespace

const QStringList& DeviceNetworkInfoService::WiFiNamePrefixes()
{
    return DynDns::LocalNetworkInterfaceLookup::WiFiPrefixes();
}

const QStringList& DeviceNetworkInfoService::CellularNamePrefixes()
{
    return DynDns::LocalNetworkInterfaceLookup::CellularPrefixes();
}

QString DeviceNetworkInfoService::ClassifyKind(const QString& name, QNetworkInterface::InterfaceType type)
{
    const QString lowered = name.toLower();
    const auto startsWithAny = [&lowered](const QStringList& prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&lowered](const QString& prefix) { return lowered.startsWith(prefix); });
    };
    if (startsWithAny(WiFiNamePrefixes())) {
        return WiFiKind;
    }
    if (startsWithAny(CellularNamePrefixes())) {
        return CellularKind;
    }
    switch (type) {
    case QNetworkInterface::Ethernet:
        return WiredKind;
    case QNetworkInterface::Wifi:
        return WiFiKind; // also Ieee80211, the same value
    default:
        return OtherKind;
    }
}

std::optional<QString> DeviceNetworkInfoService::PrefixLengthToMask(int prefixLength)
{
    if (prefixLength < 1 || prefixLength > 32) {
        return std::nullopt;
    }
    const quint32 mask = prefixLength == 32 ? 0xffffffffU : ~(0xffffffffU >> prefixLength);
    return QHostAddress(mask).toString();
}

QList<QPair<QString, QHostAddress>> DeviceNetworkInfoService::ParseDefaultGateways(const QByteArray& procNetRoute)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ..., addresses
    // as hexadecimal in the kernel's (little-endian) byte order.
    constexpr unsigned RouteUp = 0x1;
    constexpr unsigned RouteGateway = 0x2;
    QList<QPair<QString, QHostAddress>> gateways;
    const QList<QByteArray> lines = procNetRoute.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8) {
            continue;
        }
        bool ok[4] = {};
        const quint32 destination = fields[1].toUInt(&ok[0], 16);
        const quint32 gateway = fields[2].toUInt(&ok[1], 16);
        const unsigned flags = fields[3].toUInt(&ok[2], 16);
        const quint32 mask = fields[7].toUInt(&ok[3], 16);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || destination != 0 || mask != 0 || gateway == 0 ||
            (flags & (RouteUp | RouteGateway)) != (RouteUp | RouteGateway)) {
            continue;
        }
        gateways.append({QString::fromLocal8Bit(fields[0]), QHostAddress(ntohl(gateway))});
    }
    return gateways;
}

QList<QString> DeviceNetworkInfoService::ParseResolvConf(const QByteArray& resolvConf)
{
    QList<QString> servers;
    for (const QByteArray& line : resolvConf.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || words[0] != "nameserver") {
            continue;
        }
        QHostAddress address;
        if (address.setAddress(QString::fromLatin1(words[1])) && address.protocol() == QAbstractSocket::IPv4Protocol) {
            servers.append(address.toString());
        }
    }
    return servers;
}

QCoro::Task<QList<LocalNetworkInterfaceInfo>> DeviceNetworkInfoService::GetLocalInterfacesAsync() const
{
    QList<LocalNetworkInterfaceInfo> result;
    QList<int> indexes;
    try {
        // The calling thread's own view, read before anything is awaited: a
        // thread moved into another network namespace sees that namespace's
        // routes.
        const auto gateways = ParseDefaultGateways(ReadSystemFile(QStringLiteral("/proc/thread-self/net/route")));
        for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
            const auto flags = candidate.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
                candidate.type() == QNetworkInterface::Loopback) {
                continue;
            }
            const QList<QNetworkAddressEntry> entries = candidate.addressEntries();
            const auto v4 = std::find_if(entries.begin(), entries.end(), [](const QNetworkAddressEntry& entry) {
                return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            });
            if (v4 == entries.end()) {
                continue;
            }
            LocalNetworkInterfaceInfo info;
            info.Name = candidate.name();
            info.Kind = ClassifyKind(candidate.name(), candidate.type());
            info.IPv4Address = v4->ip().toString();
            info.SubnetMask = PrefixLengthToMask(v4->prefixLength());
            if (info.SubnetMask) {
                info.PrefixLength = v4->prefixLength();
            }
            for (const auto& [name, gateway] : gateways) {
                if (name == candidate.name()) {
                    info.Gateway = gateway.toString();
                    break;
                }
            }
            result.append(info);
            indexes.append(candidate.index());
        }
    } catch (...) {
        // Whatever was gathered stands.
        qCInfo(diagnosticsLog).noquote() << QStringLiteral("Reading the network interfaces stopped: ") +
                                                ExceptionChainFormatter::Describe(std::current_exception());
    }

    // Name servers: the link's own from systemd-resolved, else resolved's
    // global ones, else resolv.conf (also when resolved does not run).
    const QDBusConnection bus =
        m_settings.ResolvedBusAddress
            ? QDBusConnection::connectToBus(*m_settings.ResolvedBusAddress,
                                            QStringLiteral("tollgard-resolved ") + *m_settings.ResolvedBusAddress)
            : QDBusConnection::systemBus();
    std::optional<QList<QString>> globalServers;
    std::optional<QList<QString>> resolvConfServers;
    for (qsizetype i = 0; i < result.size(); ++i) {
        std::optional<QList<QString>> servers;
        if (bus.isConnected()) {
            servers = co_await ResolvedLinkDnsServersAsync(bus, indexes[i]);
            if (servers && servers->isEmpty()) {
                if (!globalServers) {
                    globalServers = co_await ResolvedGlobalDnsServersAsync(bus);
                }
                servers = *globalServers;
            }
        }
        if (!servers || servers->isEmpty()) {
            if (!resolvConfServers) {
                resolvConfServers = ParseResolvConf(ReadSystemFile(QStringLiteral("/etc/resolv.conf")));
            }
            servers = *resolvConfServers;
        }
        result[i].DnsServers = *servers;
    }
    co_return result;
}

} // namespace Tollgard::Core::Diagnostics
