#include "core/network/WakeOnLanService.h"

#include "core/common/Errors.h"
#include "core/network/NetworkLog.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>

namespace Tollgard::Core::Network {

namespace {

tl::unexpected<Failure> Refused(UserText statement)
{
    return Fail(Failure(FailureKind::InvalidInput, std::move(statement)));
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

QCoro::Task<Result<>> WakeOnLanService::SendMagicPacketAsync(QString macAddress, QString broadcastAddress, int port,
                                                             Async::CancellationToken cancellationToken)
{
    QByteArray mac;
    try {
        mac = ParseMacAddress(macAddress);
    } catch (const FormatError& error) {
        co_return Fail(Failure::Of(error));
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
        co_return Fail(Failure(FailureKind::Cancelled, Async::OperationCanceledError().Message()));
    }
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        qCInfo(networkLog).noquote() << QStringLiteral("Wake-on-LAN: no UDP socket: ") + socket.errorString();
        co_return Fail(Failure(FailureKind::Failed, socket.errorString()));
    }
    // Qt turns on SO_BROADCAST for every UDP socket it opens.
    const QByteArray packet = BuildMagicPacket(mac);
    // A datagram leaves at once or not at all: nothing to wait for.
    if (socket.writeDatagram(packet, destination, static_cast<quint16>(port)) != packet.size()) {
        qCInfo(networkLog).noquote() << QStringLiteral("Wake-on-LAN packet to %1 port %2 not sent: %3")
                                            .arg(broadcastAddress)
                                            .arg(port)
                                            .arg(socket.errorString());
        co_return Fail(Failure(KindOfSocketError(socket.error()), socket.errorString()));
    }
    co_return Result<>();
}

} // namespace Tollgard::Core::Network
