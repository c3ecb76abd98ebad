#pragma once

#include "core/network/IWakeOnLanService.h"

#include <QByteArray>

namespace Tollgard::Core::Network {

class WakeOnLanService : public IWakeOnLanService {
public:
    static constexpr qsizetype MagicPacketSize = 102;

    QCoro::Task<Result<>> SendMagicPacketAsync(QString macAddress, QString broadcastAddress, int port,
                                               Async::CancellationToken cancellationToken) override;
    bool IsValidMacAddress(const QString& macAddress) const override;

    // The six bytes of a MAC address written with any mix of colons,
    // hyphens, spaces and full stops; raises FormatError otherwise.
    static QByteArray ParseMacAddress(const QString& text);
    // Six bytes of 0xFF, then the address sixteen times.
    static QByteArray BuildMagicPacket(const QByteArray& mac);
};

} // namespace Tollgard::Core::Network
