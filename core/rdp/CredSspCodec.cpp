#include "core/rdp/CredSspCodec.h"

#include "core/rdp/Der.h"

#include <QtEndian>

namespace Tollgard::Core::Rdp::CredSsp {

namespace {

enum Field { VersionTag = 0, NegoTokensTag = 1, AuthInfoTag = 2, PubKeyAuthTag = 3, ErrorCodeTag = 4, NonceTag = 5 };

void WriteNegoTokens(DerWriter& writer, const QByteArray& token)
{
    writer.PushSequence(DerTag::Context(NegoTokensTag));
    writer.PushSequence();
    writer.PushSequence();
    writer.WriteExplicitOctetString(0, token);
    writer.PopSequence();
    writer.PopSequence();
    writer.PopSequence();
}

// negoTokens: SEQUENCE OF SEQUENCE { [0] OCTET STRING }; the first entry counts.
std::optional<QByteArray> ReadFirstNegoToken(DerReader& reader)
{
    DerReader wrapper = reader.ReadSequence(DerTag::Context(NegoTokensTag));
    DerReader list = wrapper.ReadSequence();
    wrapper.ThrowIfNotEmpty();
    if (!list.HasData()) {
        return std::nullopt;
    }
    DerReader entry = list.ReadSequence();
    QByteArray token = entry.ReadExplicitOctetString(0);
    entry.ThrowIfNotEmpty();
    return token;
}

} // namespace

QByteArray CredSspCodec::Utf16LeBytes(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + i * 2);
    }
    return bytes;
}

QByteArray CredSspCodec::BuildNegoTokenRequest(const QByteArray& token, const std::optional<QByteArray>& pubKeyAuth,
                                               const std::optional<QByteArray>& clientNonce)
{
    DerWriter writer;
    writer.PushSequence();
    writer.WriteExplicitInteger(VersionTag, Version);
    WriteNegoTokens(writer, token);
    if (pubKeyAuth) {
        writer.WriteExplicitOctetString(PubKeyAuthTag, *pubKeyAuth);
    }
    if (clientNonce) {
        writer.WriteExplicitOctetString(NonceTag, *clientNonce);
    }
    writer.PopSequence();
    return writer.Encode();
}

QByteArray CredSspCodec::BuildAuthInfoRequest(const QByteArray& authInfo)
{
    DerWriter writer;
    writer.PushSequence();
    writer.WriteExplicitInteger(VersionTag, Version);
    writer.WriteExplicitOctetString(AuthInfoTag, authInfo);
    writer.PopSequence();
    return writer.Encode();
}

QByteArray CredSspCodec::BuildPasswordTsCredentials(const QString& domain, const QString& user, const QString& password)
{
    DerWriter passwordCreds;
    passwordCreds.PushSequence();
    passwordCreds.WriteExplicitOctetString(0, Utf16LeBytes(domain));
    passwordCreds.WriteExplicitOctetString(1, Utf16LeBytes(user));
    passwordCreds.WriteExplicitOctetString(2, Utf16LeBytes(password));
    passwordCreds.PopSequence();

    DerWriter credentials;
    credentials.PushSequence();
    credentials.WriteExplicitInteger(0, 1);
    credentials.WriteExplicitOctetString(1, passwordCreds.Encode());
    credentials.PopSequence();
    return credentials.Encode();
}

CredSspCodec::TsRequest CredSspCodec::ParseResponse(const QByteArray& bytes)
{
    DerReader outer(bytes);
    DerReader fields = outer.ReadSequence();
    TsRequest request;
    while (fields.HasData()) {
        const quint8 tag = *fields.PeekTag();
        if (tag == DerTag::Context(VersionTag)) {
            request.Version = fields.ReadExplicitInteger(VersionTag);
        } else if (tag == DerTag::Context(NegoTokensTag)) {
            request.NegoToken = ReadFirstNegoToken(fields);
        } else if (tag == DerTag::Context(AuthInfoTag)) {
            request.AuthInfo = fields.ReadExplicitOctetString(AuthInfoTag);
        } else if (tag == DerTag::Context(PubKeyAuthTag)) {
            request.PubKeyAuth = fields.ReadExplicitOctetString(PubKeyAuthTag);
        } else if (tag == DerTag::Context(ErrorCodeTag)) {
            request.ErrorCode = fields.ReadExplicitInteger(ErrorCodeTag);
        } else {
            fields.ReadEncodedValue();
        }
    }
    return request;
}

} // namespace Tollgard::Core::Rdp::CredSsp
