#include "core/network/PublicAddress.h"

#include <QList>
#include <QPair>

namespace Tollgard::Core::Network {
namespace {

using Subnet = QPair<QHostAddress, int>;

QList<Subnet> Subnets(std::initializer_list<const char*> texts)
{
    QList<Subnet> subnets;
    for (const char* text : texts) {
        subnets.append(QHostAddress::parseSubnet(QString::fromLatin1(text)));
    }
    return subnets;
}

const QList<Subnet>& NonPublicV4()
{
    static const QList<Subnet> subnets =
        Subnets({"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12",
                 "192.0.0.0/24", "192.168.0.0/16", "198.18.0.0/15", "224.0.0.0/4", "240.0.0.0/4"});
    return subnets;
}

const QList<Subnet>& NonPublicV6()
{
    static const QList<Subnet> subnets =
        Subnets({"::/128", "::1/128", "fc00::/7", "fe80::/10", "fec0::/10", "ff00::/8", "100::/64"});
    return subnets;
}

bool InAny(const QHostAddress& address, const QList<Subnet>& subnets)
{
    for (const auto& subnet : subnets) {
        if (address.isInSubnet(subnet)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsPublicAddress(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        return !InAny(QHostAddress(v4), NonPublicV4());
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return false;
    }
    return !InAny(address, NonPublicV6());
}

} // namespace Tollgard::Core::Network
