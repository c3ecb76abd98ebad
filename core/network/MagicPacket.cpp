#include "core/common/Errors.h"
#include "core/network/WakeOnLanService.h"

#include <algorithm>

// Apart from the service's coroutines: clang 16 builds for the fuzzer lose the
// unwind path of an exception thrown from a plain function in a file that
// also holds coroutines.
namespace Tollgard::Core::Network {

QByteArray WakeOnLanService::ParseMacAddress(const QString& text)
{
    QString digits = text;
    for (const QChar separator : {QLatin1Char(':'), QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('.')}) {
        digits.remove(separator);
    }
    const auto isHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    if (digits.size() != 12 || !std::all_of(digits.begin(), digits.end(), isHex)) {
        throw FormatError(QStringLiteral("The MAC address \"%1\" is not valid: it needs 12 hexadecimal digits.").arg(text));
    }
    return QByteArray::fromHex(digits.toLatin1());
}

QByteArray WakeOnLanService::BuildMagicPacket(const QByteArray& mac)
{
    QByteArray packet(6, '\xff');
    packet.reserve(MagicPacketSize);
    for (int copy = 0; copy < 16; ++copy) {
        packet += mac;
    }
    return packet;
}

} // namespace Tollgard::Core::Network
