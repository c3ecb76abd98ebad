#include "core/network/WakeOnLanService.h"

#include "core/common/Errors.h"
#include "core/network/NetworkLog.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>

namespace Tollgard::Core::Network {

namespace {

WakeOnLanResult Refused(UserText statement)
{
    return {false, statement.ForLog(), FailureKind::InvalidInput, statement};
}

} // namespace

bool WakeOnLanService::IsValidMacAddress(const QString& macAddress) const
{
    try {
        ParseMacAddress(macAddress);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

QCoro::Task<WakeOnLanResult> WakeOnLanService::SendMagicPacketAsync(QString macAddress, QString broadcastAddress,
                                                                    int port,
                                                                    Async::CancellationToken cancellationToken)
{
    QByteArray mac;
    try {
        mac = ParseMacAddress(macAddress);
    } catch (const FormatError& error) {
        co_return WakeOnLanResult{false, error.Message(), error.Kind()};
    }
    QHostAddress destination;
    if (!destination.setAddress(broadcastAddress)) {
        co_return Refused(UserText::Of("wakeOnLan.broadcastNotAddress", {broadcastAddress}));
    }
    // Qt takes a 16-bit port: 65545 would silently go to port 9.
    if (port < 1 || port > 65535) {
        co_return Refused(UserText::Of("wakeOnLan.portOutOfRange", {QString::number(port)}));
    }
    if (cancellationToken.IsCancellationRequested()) {
        co_return WakeOnLanResult{false, Async::OperationCanceledError().Message(), FailureKind::Cancelled};
    }
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        qCInfo(networkLog).noquote() << QStringLiteral("Wake-on-LAN: no UDP socket: ") + socket.errorString();
        co_return WakeOnLanResult{false, socket.errorString(), FailureKind::Failed};
    }
    // Qt turns on SO_BROADCAST for every UDP socket it opens.
    const QByteArray packet = BuildMagicPacket(mac);
    // A datagram leaves at once or not at all: nothing to wait for.
    if (socket.writeDatagram(packet, destination, static_cast<quint16>(port)) != packet.size()) {
        qCInfo(networkLog).noquote() << QStringLiteral("Wake-on-LAN packet to %1 port %2 not sent: %3")
                                            .arg(broadcastAddress)
                                            .arg(port)
                                            .arg(socket.errorString());
        co_return WakeOnLanResult{false, socket.errorString(), KindOfSocketError(socket.error())};
    }
    co_return WakeOnLanResult{true, std::nullopt};
}

} // namespace Tollgard::Core::Network
