#include "core/rdp/RdpCleanPathCodec.h"

#include "core/rdp/RdpTexts.h"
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
            destination = fields.ReadExplicitUtf8String(DestinationTag);
        } else if (tag == DerTag::Context(X224Tag)) {
            x224 = fields.ReadExplicitOctetString(X224Tag);
        } else {
            fields.ReadEncodedValue();
        }
    }
    if (!destination || !x224) {
        throw FormatError(FailureKind::ProtocolError, RdpTexts::CleanPathFieldsMissing(),
                          UserText::Reason("rdp.request.fieldsMissing"));
    }
    return {*destination, *x224};
}

QByteArray RdpCleanPathCodec::BuildResponse(const QByteArray& x224Response, const QList<QByteArray>& certificateChain,
                                            const QString& serverAddress)
{
    DerWriter writer;
    writer.PushSequence();

    writer.WriteExplicitInteger(VersionTag, ResponseVersion);
    writer.WriteExplicitOctetString(X224Tag, x224Response);

    writer.PushSequence(DerTag::Context(CertChainTag));
    writer.PushSequence();
    for (const QByteArray& certificate : certificateChain) {
        writer.WriteOctetString(certificate);
    }
    writer.PopSequence();
    writer.PopSequence();

    writer.WriteExplicitUtf8String(ServerAddressTag, serverAddress);

    writer.PopSequence();
    return writer.Encode();
}

} // namespace Tollgard::Core::Rdp
