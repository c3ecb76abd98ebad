#include "tests/support/FakeRdpListener.h"

#include "core/async/EventLatch.h"
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmMessageProtection.h"
#include "core/ntlm/NtlmPrimitives.h"
#include "core/rdp/CredSspClient.h"
#include "core/rdp/CredSspCodec.h"
#include "core/rdp/Der.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/rdp/RdpConnection.h"
#include "core/rdp/RdpStream.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslSocket>
#include <QtEndian>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

namespace {

using namespace Core;
using Core::Rdp::DerReader;
using Core::Rdp::DerWriter;
namespace DerTag = Core::Rdp::DerTag;

constexpr quint32 StatusLogonFailure = 0xC000006D;

QByteArray Utf16(const QString& text) { return Rdp::CredSsp::CredSspCodec::Utf16LeBytes(text); }

QString FromUtf16(const QByteArray& bytes)
{
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

QByteArray Field(const QByteArray& message, qsizetype at)
{
    return message.mid(U32(message, at + 4), U16(message, at));
}

QByteArray AvPair(quint16 id, const QByteArray& value)
{
    QByteArray pair(4, '\0');
    qToLittleEndian<quint16>(id, pair.data());
    qToLittleEndian<quint16>(static_cast<quint16>(value.size()), pair.data() + 2);
    return pair + value;
}

QByteArray BuildChallenge(quint32 clientFlags, const QByteArray& serverChallenge, quint64 timestamp)
{
    QByteArray time(8, '\0');
    qToLittleEndian<quint64>(timestamp, time.data());
    const QByteArray targetName = Utf16(QStringLiteral("TESTLAB"));
    const QByteArray targetInfo =
        AvPair(2, targetName) + AvPair(1, Utf16(QStringLiteral("HYPERV"))) + AvPair(7, time) + AvPair(0, {});
    const quint32 flags = (clientFlags & 0xE2088235u) | Ntlm::NegotiateFlag::TargetInfo | 0x00020000u;
    QByteArray message(48, '\0');
    message.replace(0, 8, Ntlm::NtlmSignature());
    qToLittleEndian<quint32>(2, message.data() + 8);
    qToLittleEndian<quint16>(static_cast<quint16>(targetName.size()), message.data() + 12);
    qToLittleEndian<quint16>(static_cast<quint16>(targetName.size()), message.data() + 14);
    qToLittleEndian<quint32>(48, message.data() + 16);
    qToLittleEndian<quint32>(flags, message.data() + 20);
    message.replace(24, 8, serverChallenge);
    qToLittleEndian<quint16>(static_cast<quint16>(targetInfo.size()), message.data() + 40);
    qToLittleEndian<quint16>(static_cast<quint16>(targetInfo.size()), message.data() + 42);
    qToLittleEndian<quint32>(static_cast<quint32>(48 + targetName.size()), message.data() + 44);
    return message + targetName + targetInfo;
}

QByteArray TsRequest(const std::optional<QByteArray>& token, const std::optional<QByteArray>& pubKeyAuth,
                     std::optional<qint64> errorCode)
{
    DerWriter writer;
    writer.PushSequence();
    writer.PushSequence(DerTag::Context(0));
    writer.WriteInteger(6);
    writer.PopSequence();
    if (token) {
        writer.PushSequence(DerTag::Context(1));
        writer.PushSequence();
        writer.PushSequence();
        writer.PushSequence(DerTag::Context(0));
        writer.WriteOctetString(*token);
        writer.PopSequence();
        writer.PopSequence();
        writer.PopSequence();
        writer.PopSequence();
    }
    if (pubKeyAuth) {
        writer.PushSequence(DerTag::Context(3));
        writer.WriteOctetString(*pubKeyAuth);
        writer.PopSequence();
    }
    if (errorCode) {
        writer.PushSequence(DerTag::Context(4));
        writer.WriteInteger(*errorCode);
        writer.PopSequence();
    }
    writer.PopSequence();
    return writer.Encode();
}

struct ClientRequest {
    QByteArray Token;
    QByteArray PubKeyAuth;
    QByteArray Nonce;
    QByteArray AuthInfo;
};

ClientRequest ReadClientRequest(const QByteArray& bytes)
{
    ClientRequest request;
    DerReader outer(bytes);
    DerReader fields = outer.ReadSequence();
    while (fields.HasData()) {
        const quint8 tag = *fields.PeekTag();
        DerReader field = fields.ReadSequence(tag);
        if (tag == DerTag::Context(1)) {
            DerReader list = field.ReadSequence();
            DerReader entry = list.ReadSequence();
            DerReader token = entry.ReadSequence(DerTag::Context(0));
            request.Token = token.ReadOctetString();
        } else if (tag == DerTag::Context(2)) {
            request.AuthInfo = field.ReadOctetString();
        } else if (tag == DerTag::Context(3)) {
            request.PubKeyAuth = field.ReadOctetString();
        } else if (tag == DerTag::Context(5)) {
            request.Nonce = field.ReadOctetString();
        }
    }
    return request;
}

QByteArray Sha256(const QByteArray& magic, const QByteArray& nonce, const QByteArray& key)
{
    return QCryptographicHash::hash(magic + nonce + key, QCryptographicHash::Sha256);
}

} // namespace

QByteArray FakeRdpListener::DefaultConfirm()
{
    return QByteArray("\x03\x00\x00\x13\x0E\xD0\x00\x00\x12\x34\x00\x02\x1F\x08\x00\x02\x00\x00\x00", 19);
}

FakeRdpListener::FakeRdpListener(Options options) : m_options(std::move(options))
{
    m_identity = m_pki.SelfSigned({QStringLiteral("hyperv.test")});
    // A day back, as a Windows file time.
    m_timestamp = Ntlm::NtlmAuthenticator::FileTimeNow() - 864000000000ull;
    if (!listen(m_options.Ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "the fake RDP listener cannot listen";
    }
}

FakeRdpListener::~FakeRdpListener()
{
    close();
    if (m_client) {
        m_client->abort();
    }
}

void FakeRdpListener::Send(const QByteArray& data)
{
    if (m_client) {
        m_client->write(data);
    }
}

void FakeRdpListener::CloseClient()
{
    if (m_client) {
        m_client->disconnectFromHost();
    }
}

void FakeRdpListener::incomingConnection(qintptr descriptor)
{
    ++m_accepted;
    auto* socket = new QSslSocket(this);
    // Unbuffered: a read of the preconnection PDU takes only its bytes, and a
    // ClientHello that came right behind it (as clients send it) stays for
    // the TLS handshake instead of in the socket's read-ahead.
    socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (m_client) {
        // One client at a time is what the tests need; a second one is only counted.
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_client = socket;
    Run(socket);
}

namespace {

QCoro::Task<> Serve(FakeRdpListener* self, QPointer<QSslSocket> socket, FakeRdpListener::Options options,
                    TestIdentity identity, quint64 timestamp, bool* startUpDone)
{
    // The listener, and the socket with it, may go before this ends: after
    // every wait both are checked before they are touched.
    const QPointer<FakeRdpListener> alive(self);
    Rdp::RdpStream stream(socket);
    auto fail = [&](const QString& what) {
        if (alive) {
            self->Failure = what;
        }
        if (socket) {
            socket->abort();
        }
    };
    try {
        auto startTls = [socket, identity]() -> QCoro::Task<bool> {
            socket->setLocalCertificate(identity.Certificate);
            socket->setPrivateKey(identity.Key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            Async::EventLatch latch;
            QObject::connect(socket, &QSslSocket::encrypted, latch.Context(), [&latch] { latch.Fire(1); });
            QObject::connect(socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(2); });
            QObject::connect(socket, &QAbstractSocket::disconnected, latch.Context(), [&latch] { latch.Fire(2); });
            socket->startServerEncryption();
            const Async::CancellationTokenSource limit(std::chrono::seconds(10));
            const int code = co_await latch.WaitAsync(limit.Token());
            co_return code == 1 && socket;
        };

        if (options.HyperV) {
            const QByteArray size = co_await stream.ReadExactlyAsync(4, Async::CancellationToken::None());
            const QByteArray rest = co_await stream.ReadExactlyAsync(qFromLittleEndian<quint32>(size.constData()) - 4,
                                                                     Async::CancellationToken::None());
            if (!alive) {
                co_return;
            }
            self->PreconnectionPdu = size + rest;
            if (!socket) {
                co_return;
            }
            const bool tls = co_await startTls();
            if (!tls || !alive) {
                co_return fail(QStringLiteral("TLS handshake failed"));
            }
            const QByteArray publicKey = Rdp::SubjectPublicKeyBytes(identity.Certificate);

            const QByteArray first =
                co_await Rdp::CredSsp::CredSspClient::ReadTsRequestAsync(stream, Async::CancellationToken::None(), {});
            if (!alive) {
                co_return;
            }
            self->TsRequestsRead = 1;
            const QByteArray negotiate = ReadClientRequest(first).Token;
            const quint32 clientFlags = U32(negotiate, 12);
            const QByteArray serverChallenge("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
            const QByteArray challenge = BuildChallenge(clientFlags, serverChallenge, timestamp);
            co_await stream.WriteAsync(TsRequest(challenge, std::nullopt, std::nullopt),
                                       Async::CancellationToken::None());

            const QByteArray secondBytes =
                co_await Rdp::CredSsp::CredSspClient::ReadTsRequestAsync(stream, Async::CancellationToken::None(), {});
            if (!alive) {
                co_return;
            }
            self->TsRequestsRead = 2;
            const ClientRequest second = ReadClientRequest(secondBytes);
            const QByteArray& authenticate = second.Token;
            const QByteArray ntResponse = Field(authenticate, 20);
            const QString domain = FromUtf16(Field(authenticate, 28));
            const QString user = FromUtf16(Field(authenticate, 36));
            const quint32 flags = U32(authenticate, 60);
            const QByteArray responseKey = Ntlm::NtlmAuthenticator::Ntowfv2(options.Password, options.User, domain);
            const QByteArray blob = ntResponse.mid(16);
            const QByteArray proof = Ntlm::HmacMd5(responseKey, serverChallenge + blob);
            self->ProofVerified = user.compare(options.User, Qt::CaseInsensitive) == 0 && proof == ntResponse.left(16);
            self->BlobCarriedServerTimestamp =
                blob.size() >= 16 && qFromLittleEndian<quint64>(blob.constData() + 8) == timestamp;
            if (!self->ProofVerified) {
                co_await stream.WriteAsync(TsRequest(std::nullopt, std::nullopt, qint32(StatusLogonFailure)),
                                           Async::CancellationToken::None());
                if (socket) {
                    socket->disconnectFromHost();
                }
                co_return;
            }
            QByteArray sessionKey = Ntlm::HmacMd5(responseKey, proof);
            self->KeyExchangeUsed = (flags & Ntlm::NegotiateFlag::KeyExchange) != 0;
            if (self->KeyExchangeUsed) {
                sessionKey = Ntlm::Rc4(sessionKey).Process(Field(authenticate, 52));
            }
            auto fromClient = Ntlm::NtlmMessageProtection::ForClientToServer(sessionKey, self->KeyExchangeUsed);
            auto toClient = Ntlm::NtlmMessageProtection::ForServerToClient(sessionKey, self->KeyExchangeUsed);
            const QByteArray clientHash = fromClient.Unseal(second.PubKeyAuth);
            self->PublicKeyBindingVerified =
                clientHash == Sha256(Rdp::CredSsp::CredSspClient::ClientServerHashMagic(), second.Nonce, publicKey);
            if (!self->PublicKeyBindingVerified) {
                co_return fail(QStringLiteral("public key binding mismatch"));
            }
            const QByteArray& magic = options.EchoClientHash ? Rdp::CredSsp::CredSspClient::ClientServerHashMagic()
                                                             : Rdp::CredSsp::CredSspClient::ServerClientHashMagic();
            const QByteArray answer = toClient.Seal(Sha256(magic, second.Nonce, publicKey));
            co_await stream.WriteAsync(TsRequest(std::nullopt, answer, std::nullopt), Async::CancellationToken::None());

            const QByteArray thirdBytes =
                co_await Rdp::CredSsp::CredSspClient::ReadTsRequestAsync(stream, Async::CancellationToken::None(), {});
            if (!alive) {
                co_return;
            }
            self->TsRequestsRead = 3;
            const QByteArray credentials = fromClient.Unseal(ReadClientRequest(thirdBytes).AuthInfo);
            DerReader outer(credentials);
            DerReader tsCredentials = outer.ReadSequence();
            DerReader credType = tsCredentials.ReadSequence(DerTag::Context(0));
            credType.ReadInteger();
            DerReader wrapped = tsCredentials.ReadSequence(DerTag::Context(1));
            DerReader passwordOuter(wrapped.ReadOctetString());
            DerReader passwordCreds = passwordOuter.ReadSequence();
            DerReader d = passwordCreds.ReadSequence(DerTag::Context(0));
            DerReader u = passwordCreds.ReadSequence(DerTag::Context(1));
            DerReader p = passwordCreds.ReadSequence(DerTag::Context(2));
            self->DelegatedDomain = FromUtf16(d.ReadOctetString());
            self->DelegatedUser = FromUtf16(u.ReadOctetString());
            self->DelegatedPassword = FromUtf16(p.ReadOctetString());

            const QByteArray x224 = co_await Rdp::ReadTpktFrameAsync(stream, Async::CancellationToken::None());
            if (!alive) {
                co_return;
            }
            self->X224Request = x224;
            co_await stream.WriteAsync(options.Confirm, Async::CancellationToken::None());
        } else {
            const QByteArray x224 = co_await Rdp::ReadTpktFrameAsync(stream, Async::CancellationToken::None());
            if (!alive) {
                co_return;
            }
            self->X224Request = x224;
            co_await stream.WriteAsync(options.Confirm, Async::CancellationToken::None());
            if (!alive || !socket) {
                co_return;
            }
            const bool tls = co_await startTls();
            if (!tls) {
                co_return fail(QStringLiteral("TLS handshake failed"));
            }
        }
        if (!alive) {
            co_return;
        }
        *startUpDone = true;
        while (true) {
            const QByteArray data = co_await stream.ReadSomeAsync(65536, Async::CancellationToken::None());
            if (data.isEmpty() || !alive) {
                co_return;
            }
            self->Received.append(data);
        }
    } catch (const std::exception& error) {
        if (alive) {
            self->Failure = QString::fromUtf8(error.what());
        }
    }
}

} // namespace

void FakeRdpListener::Run(QSslSocket* socket)
{
    Serve(this, socket, m_options, m_identity, m_timestamp, &m_startUpDone);
}

} // namespace Tollgard::Tests
