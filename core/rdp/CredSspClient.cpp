#include "core/rdp/CredSspClient.h"

#include "core/rdp/RdpTexts.h"
#include "core/common/Errors.h"
#include "core/crypto/Random.h"
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmMessageProtection.h"
#include "core/rdp/CredSspCodec.h"
#include "core/common/ExceptionChainFormatter.h"
#include "core/rdp/RdpErrors.h"

#include <QCryptographicHash>

namespace Tollgard::Core::Rdp::CredSsp {

namespace {

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString WithErrorCode(const QString& text, const std::optional<int32_t>& errorCode)
{
    return errorCode ? RdpTexts::WithErrorCode(text, static_cast<uint32_t>(*errorCode)) : text;
}

QCoro::Task<> WriteTsRequestAsync(RdpStream& stream, QByteArray bytes, Async::CancellationToken token)
{
    co_await stream.WriteAsync(bytes, token);
}

} // namespace

const QByteArray& CredSspClient::ClientServerHashMagic()
{
    static const QByteArray magic("CredSSP Client-To-Server Binding Hash", 38);
    return magic;
}

const QByteArray& CredSspClient::ServerClientHashMagic()
{
    static const QByteArray magic("CredSSP Server-To-Client Binding Hash", 38);
    return magic;
}

uint32_t CredSspClient::NtlmFlags() { return Ntlm::CredSspNtlmFlags | Ntlm::NegotiateFlag::KeyExchange; }

QByteArray CredSspClient::ComputeHash(const QByteArray& magic, const QByteArray& nonce, const QByteArray& publicKey)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(magic);
    hash.addData(nonce);
    hash.addData(publicKey);
    return hash.result();
}

QCoro::Task<QByteArray> CredSspClient::ReadTsRequestAsync(RdpStream& stream, Async::CancellationToken token, Log log)
{
    auto write = [&log](const QString& line) {
        if (log) {
            log(line);
        }
    };
    QByteArray message = co_await stream.ReadExactlyAsync(2, token);
    write(QStringLiteral("CredSSP: TSRequest header ") + Hex(message));
    const auto first = static_cast<quint8>(message[1]);
    qsizetype length = first;
    if (first & 0x80) {
        const int count = first & 0x7F;
        if (count == 0 || count > 4) {
            throw IoError(FailureKind::ProtocolError, RdpTexts::TsRequestLengthUnusable());
        }
        const QByteArray lengthBytes = co_await stream.ReadExactlyAsync(count, token);
        write(QStringLiteral("CredSSP: length bytes ") + Hex(lengthBytes));
        quint64 value = 0;
        for (const char byte : lengthBytes) {
            value = (value << 8) | static_cast<quint8>(byte);
        }
        if (value > static_cast<quint64>(MaxTsRequestLength)) {
            throw IoError(FailureKind::ProtocolError, RdpTexts::TsRequestTooLong(value, MaxTsRequestLength));
        }
        length = static_cast<qsizetype>(value);
        message.append(lengthBytes);
    }
    write(QStringLiteral("CredSSP: reading a TSRequest of %1 content bytes").arg(length));
    if (length > 0) {
        const QByteArray content = co_await stream.ReadExactlyAsync(length, token);
        message.append(content);
    }
    write(QStringLiteral("CredSSP: TSRequest received"));
    co_return message;
}

QCoro::Task<CredSspResult> CredSspClient::AuthenticateAsync(RdpStream& stream, QByteArray serverPublicKey,
                                                            QString domain, QString user, QString password,
                                                            Async::CancellationToken token, Log log)
{
    auto write = [&log](const QString& line) {
        if (log) {
            log(line);
        }
    };
    bool authenticateSent = false;
    try {
        const uint32_t flags = NtlmFlags();
        const QByteArray negotiate = Ntlm::NtlmAuthenticator::BuildNegotiateMessage(flags);
        const QByteArray first = CredSspCodec::BuildNegoTokenRequest(negotiate);
        write(QStringLiteral("CredSSP: first request, %1 bytes: %2").arg(first.size()).arg(Hex(first)));
        co_await WriteTsRequestAsync(stream, first, token);
        write(QStringLiteral("CredSSP: first request sent"));

        const QByteArray firstReplyBytes = co_await ReadTsRequestAsync(stream, token, log);
        write(
            QStringLiteral("CredSSP: first reply, %1 bytes: %2").arg(firstReplyBytes.size()).arg(Hex(firstReplyBytes)));
        const CredSspCodec::TsRequest firstReply = CredSspCodec::ParseResponse(firstReplyBytes);
        write(QStringLiteral("CredSSP: server version %1").arg(firstReply.Version));
        if (!firstReply.NegoToken || firstReply.NegoToken->isEmpty()) {
            co_return CredSspResult::Failed(WithErrorCode(RdpTexts::NoChallenge(), firstReply.ErrorCode),
                                            FailureKind::ProtocolError);
        }
        const QByteArray challengeBytes = *firstReply.NegoToken;
        const Ntlm::ChallengeMessage challenge = Ntlm::NtlmAuthenticator::ParseChallengeMessage(challengeBytes);
        write(QStringLiteral("CredSSP: NTLM challenge read"));

        Ntlm::AuthenticateOptions options;
        options.UseServerTimestamp = true;
        const Ntlm::AuthenticationResult authenticate = Ntlm::NtlmAuthenticator::BuildAuthenticateMessage(
            negotiate, challengeBytes, challenge, user, password, domain, flags, options);
        const bool keyExchange = (flags & Ntlm::NegotiateFlag::KeyExchange) != 0;
        auto clientToServer = Ntlm::NtlmMessageProtection::ForClientToServer(authenticate.SessionKey, keyExchange);
        auto serverToClient = Ntlm::NtlmMessageProtection::ForServerToClient(authenticate.SessionKey, keyExchange);

        const QByteArray nonce = Crypto::RandomBytes(32);
        const QByteArray pubKeyAuth = clientToServer.Seal(ComputeHash(ClientServerHashMagic(), nonce, serverPublicKey));
        const QByteArray second =
            CredSspCodec::BuildNegoTokenRequest(authenticate.AuthenticateMessage, pubKeyAuth, nonce);
        // The AUTHENTICATE message and what carries it go by length only.
        write(QStringLiteral("CredSSP: second request, %1 bytes").arg(second.size()));
        write(QStringLiteral("CredSSP: NTLM AUTHENTICATE, %1 bytes").arg(authenticate.AuthenticateMessage.size()));
        write(QStringLiteral("CredSSP: server public key, %1 bytes: %2")
                  .arg(serverPublicKey.size())
                  .arg(Hex(serverPublicKey)));
        co_await WriteTsRequestAsync(stream, second, token);
        write(QStringLiteral("CredSSP: second request sent"));
        authenticateSent = true;

        const QByteArray secondReplyBytes = co_await ReadTsRequestAsync(stream, token, log);
        write(QStringLiteral("CredSSP: second reply, %1 bytes: %2")
                  .arg(secondReplyBytes.size())
                  .arg(Hex(secondReplyBytes)));
        const CredSspCodec::TsRequest secondReply = CredSspCodec::ParseResponse(secondReplyBytes);
        if (!secondReply.PubKeyAuth || secondReply.PubKeyAuth->isEmpty()) {
            co_return CredSspResult::Failed(WithErrorCode(RdpTexts::NoPublicKeyAnswer(), secondReply.ErrorCode),
                                            FailureKind::ProtocolError);
        }
        QByteArray serverHash;
        try {
            serverHash = serverToClient.Unseal(*secondReply.PubKeyAuth);
        } catch (const Ntlm::NtlmError& error) {
            throw IoError(FailureKind::ProtocolError, error.Message());
        }
        if (serverHash != ComputeHash(ServerClientHashMagic(), nonce, serverPublicKey)) {
            co_return CredSspResult::Failed(RdpTexts::PublicKeyCheckFailed(), FailureKind::IdentityChanged);
        }
        write(QStringLiteral("CredSSP: server public key verified"));

        const QByteArray authInfo =
            clientToServer.Seal(CredSspCodec::BuildPasswordTsCredentials(domain, user, password));
        const QByteArray third = CredSspCodec::BuildAuthInfoRequest(authInfo);
        co_await WriteTsRequestAsync(stream, third, token);
        write(QStringLiteral("CredSSP: credentials sent"));
        co_return CredSspResult::Ok();
    } catch (const EndOfStreamError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        // Servers answer a failed NTLM logon by hanging up.
        if (authenticateSent) {
            co_return CredSspResult::Failed(RdpTexts::CredentialsProbablyRejected(error.Message()),
                                            FailureKind::LoginRefused);
        }
        co_return CredSspResult::Failed(RdpTexts::CredSspFailed(error.Message()), error.Kind());
    } catch (const IoError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        co_return CredSspResult::Failed(RdpTexts::CredSspFailed(error.Message()), error.Kind());
    } catch (const FormatError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        co_return CredSspResult::Failed(RdpTexts::CredSspFailed(error.Message()), FailureKind::ProtocolError);
    }
}

} // namespace Tollgard::Core::Rdp::CredSsp
