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

} // namespace

FailureKind KindOfStatus(uint32_t status)
{
    switch (status) {
    case 0xC000006D: // STATUS_LOGON_FAILURE
    case 0xC000006A: // STATUS_WRONG_PASSWORD
    case 0xC0000064: // STATUS_NO_SUCH_USER
    case 0xC000006E: // STATUS_ACCOUNT_RESTRICTION
    case 0xC000006F: // STATUS_INVALID_LOGON_HOURS
    case 0xC0000070: // STATUS_INVALID_WORKSTATION
    case 0xC0000071: // STATUS_PASSWORD_EXPIRED
    case 0xC0000072: // STATUS_ACCOUNT_DISABLED
    case 0xC0000193: // STATUS_ACCOUNT_EXPIRED
    case 0xC0000224: // STATUS_PASSWORD_MUST_CHANGE
    case 0xC0000234: // STATUS_ACCOUNT_LOCKED_OUT
    case 0xC000015B: // STATUS_LOGON_TYPE_NOT_GRANTED
        return FailureKind::LoginRefused;
    case 0xC0000022: // STATUS_ACCESS_DENIED
        return FailureKind::AccessDenied;
    default:
        return FailureKind::ProtocolError;
    }
}

namespace {

// The exchange is the sign-in; a server key that the binding does not
// confirm is another host than the TLS one.
tl::unexpected<Failure> Failed(QString message, FailureKind kind, std::optional<UserText> reason = std::nullopt)
{
    const FailureStage stage = kind == FailureKind::IdentityChanged ? FailureStage::Identity : FailureStage::Login;
    return Fail(Failure(kind, std::move(message), std::move(reason), stage));
}

// A reply without the step expected: its kind and reason by the server's
// errorCode when it sent one (the reason with the code takes it as {0}).
tl::unexpected<Failure> MissingStep(const QString& text, const std::optional<int32_t>& errorCode, UserText plain,
                                    UserText withCode)
{
    if (!errorCode) {
        return Failed(text, FailureKind::ProtocolError, std::move(plain));
    }
    const auto status = static_cast<uint32_t>(*errorCode);
    withCode.Arguments = {QStringLiteral("0x") + QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0')).toUpper()};
    return Failed(WithErrorCode(text, errorCode), KindOfStatus(status), std::move(withCode));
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
            throw IoError(FailureKind::ProtocolError, RdpTexts::TsRequestLengthUnusable(),
                          UserText::Reason("credssp.reply.lengthUnusable"));
        }
        const QByteArray lengthBytes = co_await stream.ReadExactlyAsync(count, token);
        write(QStringLiteral("CredSSP: length bytes ") + Hex(lengthBytes));
        quint64 value = 0;
        for (const char byte : lengthBytes) {
            value = (value << 8) | static_cast<quint8>(byte);
        }
        if (value > static_cast<quint64>(MaxTsRequestLength)) {
            throw IoError(FailureKind::ProtocolError, RdpTexts::TsRequestTooLong(value, MaxTsRequestLength),
                          UserText::Reason("credssp.reply.tooLong",
                                           {QString::number(value), QString::number(MaxTsRequestLength)}));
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
            co_return MissingStep(RdpTexts::NoChallenge(), firstReply.ErrorCode,
                                  UserText::Reason("credssp.reply.noChallenge"),
                                  UserText::Reason("credssp.reply.noChallengeCode"));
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
            co_return MissingStep(RdpTexts::NoPublicKeyAnswer(), secondReply.ErrorCode,
                                  UserText::Reason("credssp.reply.noPublicKeyAnswer"),
                                  UserText::Reason("credssp.reply.noPublicKeyAnswerCode"));
        }
        QByteArray serverHash;
        try {
            serverHash = serverToClient.Unseal(*secondReply.PubKeyAuth);
        } catch (const Ntlm::NtlmError& error) {
            throw IoError(FailureKind::ProtocolError, error.Message(),
                          error.Statement().value_or(UserText::Reason("credssp.reply.unsealFailed")));
        }
        if (serverHash != ComputeHash(ServerClientHashMagic(), nonce, serverPublicKey)) {
            co_return Failed(RdpTexts::PublicKeyCheckFailed(), FailureKind::IdentityChanged,
                             UserText::Reason("credssp.publicKeyCheckFailed"));
        }
        write(QStringLiteral("CredSSP: server public key verified"));

        const QByteArray authInfo =
            clientToServer.Seal(CredSspCodec::BuildPasswordTsCredentials(domain, user, password));
        const QByteArray third = CredSspCodec::BuildAuthInfoRequest(authInfo);
        co_await WriteTsRequestAsync(stream, third, token);
        write(QStringLiteral("CredSSP: credentials sent"));
        co_return CredSspResult{};
    } catch (const EndOfStreamError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        // Servers answer a failed NTLM logon by hanging up.
        if (authenticateSent) {
            co_return Failed(RdpTexts::CredentialsProbablyRejected(error.Message()), FailureKind::LoginRefused);
        }
        co_return Failed(RdpTexts::CredSspFailed(error.Message()), error.Kind());
    } catch (const IoError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        co_return Failed(RdpTexts::CredSspFailed(error.Message()), error.Kind(), error.Statement());
    } catch (const FormatError& error) {
        write(QStringLiteral("CredSSP failed: ") + ExceptionChainFormatter::Describe(error));
        co_return Failed(RdpTexts::CredSspFailed(error.Message()), FailureKind::ProtocolError, error.Statement());
    }
}

} // namespace Tollgard::Core::Rdp::CredSsp
