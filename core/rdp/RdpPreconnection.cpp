#include "core/rdp/RdpPreconnection.h"

#include "core/rdp/RdpTexts.h"
#include "core/common/Errors.h"

#include <QtEndian>

namespace Tollgard::Core::Rdp {

namespace {

void WriteUInt32Le(QByteArray& data, qsizetype offset, quint32 value) { qToLittleEndian(value, data.data() + offset); }

void WriteUInt16Le(QByteArray& data, qsizetype offset, quint16 value) { qToLittleEndian(value, data.data() + offset); }

quint16 ReadUInt16Le(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// End of the T.124 object identifier that opens the GCC Connect Data.
const QByteArray& GccKeyTail()
{
    static const QByteArray pattern("\x7C\x00\x01", 3);
    return pattern;
}

// The H.221 non-standard key of the client's user data, "Duca".
const QByteArray& ClientDataKey()
{
    static const QByteArray pattern("Duca", 4);
    return pattern;
}

constexpr quint32 ProtocolHybrid = 0x00000002;
constexpr quint16 SupportSkipChannelJoin = 0x0800;

} // namespace

QByteArray RdpPreconnectionPdu::BuildV2(const QString& blob, uint32_t id)
{
    if (blob.size() >= 0xFFFF) {
        throw ArgumentOutOfRangeError(FailureKind::InvalidInput, RdpTexts::PreconnectionBlobTooLong(),
                                      UserText::Of("rdp.preconnectionBlobTooLong"));
    }
    QString terminated = blob;
    terminated.append(QChar(0));
    const qsizetype blobBytes = terminated.size() * 2;
    QByteArray pdu(18 + blobBytes, '\0');
    WriteUInt32Le(pdu, 0, static_cast<quint32>(pdu.size()));
    WriteUInt32Le(pdu, 4, 0);
    WriteUInt32Le(pdu, 8, 2);
    WriteUInt32Le(pdu, 12, id);
    WriteUInt16Le(pdu, 16, static_cast<quint16>(terminated.size()));
    for (qsizetype i = 0; i < terminated.size(); ++i) {
        WriteUInt16Le(pdu, 18 + 2 * i, terminated[i].unicode());
    }
    return pdu;
}

QByteArray McsConnectInitialPatcher::StripClientNetworkChannels(const QByteArray& message)
{
    if (message.indexOf(GccKeyTail()) < 0) {
        return message;
    }
    const qsizetype key = message.indexOf(ClientDataKey());
    if (key < 0) {
        return message;
    }
    // The client data length after the key is in PER's two-byte form: the
    // core block alone is longer than 127 bytes. Anything that does not start
    // a complete core block there is not what we know how to rewrite.
    const qsizetype core = key + 6;
    if (message.size() < core + MinimumCoreLength || ReadUInt16Le(message, core) != CoreDataType ||
        ReadUInt16Le(message, core + 2) < MinimumCoreLength) {
        return message;
    }
    QByteArray patched = message;
    patched.detach();
    WriteUInt32Le(patched, core + ServerSelectedProtocolOffset, ProtocolHybrid);
    const quint16 flags = ReadUInt16Le(patched, core + EarlyCapabilityFlagsOffset);
    WriteUInt16Le(patched, core + EarlyCapabilityFlagsOffset, static_cast<quint16>(flags & ~SupportSkipChannelJoin));
    return patched;
}

} // namespace Tollgard::Core::Rdp
