#include "core/diagnostics/DeviceNetworkInfoService.h"

#include "core/common/ExceptionChainFormatter.h"
#include "core/diagnostics/DiagnosticsLog.h"
#include "core/dyndns/LocalNetworkInterfaceLookup.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>

#include <arpa/inet.h>

namespace Tollgard::Core::Diagnostics {
namespace {

constexpr int DBusTimeoutMs = 1000;

QByteArray ReadSystemFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Files under /proc report size 0: read to the end.
    return file.readAll();
}

// The link's name servers from systemd-resolved; none when it does not run.
std::optional<QList<QString>> ResolvedLinkDnsServers(const std::optional<QString>& busAddress, int interfaceIndex)
{
    QDBusConnection bus = busAddress
                              ? QDBusConnection::connectToBus(*busAddress, QStringLiteral("tollgard-resolved ") + *busAddress)
                              : QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    const QString service = QStringLiteral("org.freedesktop.resolve1");
    QDBusMessage getLink = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/resolve1"),
                                                          QStringLiteral("org.freedesktop.resolve1.Manager"),
                                                          QStringLiteral("GetLink"));
    getLink << interfaceIndex;
    const QDBusMessage linkReply = bus.call(getLink, QDBus::Block, DBusTimeoutMs);
    if (linkReply.type() != QDBusMessage::ReplyMessage || linkReply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QDBusObjectPath link = qvariant_cast<QDBusObjectPath>(linkReply.arguments().first());
    QDBusMessage getDns = QDBusMessage::createMethodCall(service, link.path(),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    getDns << QStringLiteral("org.freedesktop.resolve1.Link") << QStringLiteral("DNS");
    const QDBusMessage dnsReply = bus.call(getDns, QDBus::Block, DBusTimeoutMs);
    if (dnsReply.type() != QDBusMessage::ReplyMessage || dnsReply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // a(iay): address family and address bytes.
    const QDBusArgument entries =
        qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(dnsReply.arguments().first()).variant());
    QList<QString> servers;
    entries.beginArray();
    while (!entries.atEnd()) {
        int family = 0;
        QByteArray bytes;
        entries.beginStructure();
        entries >> family >> bytes;
        entries.endStructure();
        if (family == AF_INET && bytes.size() == 4) {
            quint32 value = 0;
            std::memcpy(&value, bytes.constData(), 4);
            servers.append(QHostAddress(ntohl(value)).toString());
        }
    }
    entries.endArray();
    return servers;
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
    case QNetworkInterface::Ethernet: return WiredKind;
    case QNetworkInterface::Wifi: return WiFiKind; // also Ieee80211, the same value
    default: return OtherKind;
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
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || destination != 0 || mask != 0 || gateway == 0
            || (flags & (RouteUp | RouteGateway)) != (RouteUp | RouteGateway)) {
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

QList<LocalNetworkInterfaceInfo> DeviceNetworkInfoService::GetLocalInterfaces() const
{
    QList<LocalNetworkInterfaceInfo> result;
    try {
        // The calling thread's own view: a thread moved into another network
        // namespace sees that namespace's routes.
        const auto gateways = ParseDefaultGateways(ReadSystemFile(QStringLiteral("/proc/thread-self/net/route")));
        std::optional<QList<QString>> resolvConfServers;
        for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
            const auto flags = candidate.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
                || candidate.type() == QNetworkInterface::Loopback) {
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
            if (auto linkServers = ResolvedLinkDnsServers(m_settings.ResolvedBusAddress, candidate.index())) {
                info.DnsServers = *linkServers;
            } else {
                if (!resolvConfServers) {
                    resolvConfServers = ParseResolvConf(ReadSystemFile(QStringLiteral("/etc/resolv.conf")));
                }
                info.DnsServers = *resolvConfServers;
            }
            result.append(info);
        }
    } catch (...) {
        // Whatever was gathered stands.
        qCInfo(diagnosticsLog).noquote() << QStringLiteral("Reading the network interfaces stopped: ")
                                                + ExceptionChainFormatter::Describe(std::current_exception());
    }
    return result;
}

} // namespace Tollgard::Core::Diagnostics
