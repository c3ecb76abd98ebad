#include "core/rdp/RdpCleanPathCodec.h"

#include "core/common/Errors.h"
#include "core/rdp/Der.h"

#include <optional>

namespace Tollgard::Core::Rdp {

namespace {

constexpr int VersionTag = 0;
constexpr int DestinationTag = 2;
constexpr int X224Tag = 6;
constexpr int CertChainTag = 7;
constexpr int ServerAddressTag = 9;

QString ReadExplicitCharacterString(DerReader& reader, int tag)
{
    DerReader inner = reader.ReadSequence(DerTag::Context(tag));
    QString value = inner.ReadUtf8String();
    inner.ThrowIfNotEmpty();
    return value;
}

QByteArray ReadExplicitOctetString(DerReader& reader, int tag)
{
    DerReader inner = reader.ReadSequence(DerTag::Context(tag));
    QByteArray value = inner.ReadOctetString();
    inner.ThrowIfNotEmpty();
    return value;
}

} // namespace

RdCleanPathRequest RdpCleanPathCodec::ParseRequest(const QByteArray& bytes)
{
    DerReader outer(bytes);
    DerReader fields = outer.ReadSequence();
    std::optional<QString> destination;
    std::optional<QByteArray> x224;
    while (fields.HasData()) {
        const quint8 tag = *fields.PeekTag();
        if (tag == DerTag::Context(DestinationTag)) {
            destination = ReadExplicitCharacterString(fields, DestinationTag);
        } else if (tag == DerTag::Context(X224Tag)) {
            x224 = ReadExplicitOctetString(fields, X224Tag);
        } else {
            fields.ReadEncodedValue();
        }
    }
    if (!destination || !x224) {
        throw FormatError(QStringLiteral("The RDCleanPath request lacks the destination or the X.224 connection PDU."));
    }
    return {*destination, *x224};
}

QByteArray RdpCleanPathCodec::BuildResponse(const QByteArray& x224Response, const QList<QByteArray>& certificateChain,
                                            const QString& serverAddress)
{
    DerWriter writer;
    writer.PushSequence();

    writer.PushSequence(DerTag::Context(VersionTag));
    writer.WriteInteger(ResponseVersion);
    writer.PopSequence();

    writer.PushSequence(DerTag::Context(X224Tag));
    writer.WriteOctetString(x224Response);
    writer.PopSequence();

    writer.PushSequence(DerTag::Context(CertChainTag));
    writer.PushSequence();
    for (const QByteArray& certificate : certificateChain) {
        writer.WriteOctetString(certificate);
    }
    writer.PopSequence();
    writer.PopSequence();

    writer.PushSequence(DerTag::Context(ServerAddressTag));
    writer.WriteUtf8String(serverAddress);
    writer.PopSequence();

    writer.PopSequence();
    return writer.Encode();
}

} // namespace Tollgard::Core::Rdp
