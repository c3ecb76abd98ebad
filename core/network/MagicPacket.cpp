#include "core/common/Errors.h"
#include "core/network/WakeOnLanService.h"

#include <QStringList>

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
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // Say what is wrong: "zz:11:22:aa:bb:cc" has twelve digits, two of them
    // not hexadecimal.
    QStringList strangers;
    for (const QChar c : digits) {
        const QString quoted = QLatin1Char('"') + c + QLatin1Char('"');
        if (!isHex(c) && !strangers.contains(quoted)) {
            strangers << quoted;
        }
    }
    const QString opening = QStringLiteral("The MAC address \"%1\" is not valid: ").arg(text);
    if (!strangers.isEmpty()) {
        throw FormatError(
            FailureKind::InvalidInput,
            opening +
                (strangers.size() == 1
                     ? QStringLiteral("%1 is not a hexadecimal digit.").arg(strangers.first())
                     : QStringLiteral("%1 are not hexadecimal digits.").arg(strangers.join(QStringLiteral(", ")))));
    }
    if (digits.size() != 12) {
        throw FormatError(FailureKind::InvalidInput,
                          opening + QStringLiteral("it has %1 hexadecimal digits and needs 12.").arg(digits.size()));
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
