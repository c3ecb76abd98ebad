#include "core/tls/CertificateInspectionService.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/http/ReplyAwait.h"
#include "core/http/TlsFailure.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/TlsTexts.h"
#include "core/tls/X509Reader.h"

#include <QRegularExpression>
#include <QSslSocket>

namespace Tollgard::Core::Tls {
namespace {

tl::unexpected<Failure> Failed(const QString& message, FailureKind kind, std::optional<UserText> reason = std::nullopt)
{
    return Fail(Failure(kind, message, std::move(reason), FailureStage::Connect));
}

// Same issuer and serial: the same certificate for the purpose of the chain.
bool SameCertificate(const QSslCertificate& a, const QSslCertificate& b)
{
    return a.serialNumber() == b.serialNumber() && X509Reader::IssuerName(a) == X509Reader::IssuerName(b);
}

} // namespace

QList<QString> CertificateInspectionService::ExtractSubjectAlternativeNames(const QSslCertificate& certificate)
{
    QList<QString> names;
    const std::optional<QString> text = X509Reader::SubjectAlternativeNameText(certificate);
    if (!text) {
        return names;
    }
    // OpenSSL writes the names on one line, ", " between them.
    static const QRegularExpression separators(QStringLiteral(", |\r|\n"));
    for (const QString& piece : text->split(separators, Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

namespace {

// The instant as the device's clock shows it, with the offset in force then
// (not today's: summer and winter dates differ).
QDateTime InLocalTime(const QDateTime& instant)
{
    return instant.toOffsetFromUtc(instant.toLocalTime().offsetFromUtc());
}

} // namespace

CertificateDetails CertificateInspectionService::ToDetails(const QSslCertificate& certificate)
{
    return CertificateDetails{
        X509Reader::SubjectName(certificate),
        X509Reader::IssuerName(certificate),
        InLocalTime(certificate.effectiveDate()),
        InLocalTime(certificate.expiryDate()),
        X509Reader::SerialNumber(certificate),
        X509Reader::SignatureAlgorithm(certificate).value_or(TlsTexts::Placeholder()),
        CertificateFingerprint::Compute(certificate),
        ExtractSubjectAlternativeNames(certificate),
        certificate.toDer(),
    };
}

QCoro::Task<CertificateInspectionResult> CertificateInspectionService::InspectAsync(QString host, int port,
                                                                                    Async::CancellationToken token)
{
    if (host.trimmed().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, QStringLiteral("A host name or address is required."),
                            UserText::Of("tls.hostRequired"));
    }
    if (port < 0 || port > 65535) {
        throw ArgumentOutOfRangeError(FailureKind::InvalidInput,
                                      QStringLiteral("The port must be between 0 and 65535."),
                                      UserText::Of("tls.portOutOfRange"));
    }

    auto timeout = Async::CancellationTokenSource::CreateLinked({token});
    timeout.CancelAfter(m_timeout);

    Http::LaterPtr<QSslSocket> socket(new QSslSocket());
    // The handshake accepts whatever the server presents: describing it is
    // the job. Nothing is sent after the handshake.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);

    enum { Closed = 0, Encrypted = 1 };
    Async::EventLatch latch;
    QObject::connect(socket.get(), &QSslSocket::encrypted, latch.Context(), [&latch] { latch.Fire(Encrypted); });
    QObject::connect(socket.get(), &QSslSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Closed); });
    QObject::connect(socket.get(), &QSslSocket::disconnected, latch.Context(), [&latch] { latch.Fire(Closed); });
    // Whether the TCP connection was made: a close after it cut the handshake.
    bool reachedPeer = false;
    QObject::connect(socket.get(), &QSslSocket::connected, latch.Context(), [&reachedPeer] { reachedPeer = true; });
    // The host text doubles as the server name sent in the handshake.
    socket->connectToHostEncrypted(host, static_cast<quint16>(port), host);

    const int outcome = co_await latch.WaitAsync(timeout.Token());
    if (outcome == Async::EventLatch::Canceled) {
        socket->abort();
        // The caller's cancel ends the inspection as a failed result too;
        // only the kind tells it from the deadline.
        const bool cancelled = token.IsCancellationRequested();
        co_return Failed(cancelled ? Async::OperationCanceledError().Message() : TlsTexts::NoAnswerInTime(),
                         cancelled ? FailureKind::Cancelled : FailureKind::TimedOut);
    }
    if (outcome != Encrypted) {
        const QString message = socket->errorString();
        const QAbstractSocket::SocketError error = socket->error();
        const bool connected = socket->state() == QAbstractSocket::ConnectedState || reachedPeer;
        socket->abort();
        // The handshake's outcome in the user's words: not TLS, nothing in
        // common, cut off; OpenSSL's own words stay in the message.
        if (error == QAbstractSocket::SslHandshakeFailedError) {
            const Core::Failure failure = Http::TlsFailureOfHandshakeMessage(message);
            co_return Failed(message, failure.Kind, failure.Statement);
        }
        if (connected &&
            (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)) {
            const Core::Failure cut = Http::TlsHandshakeCut(message);
            co_return Failed(message, cut.Kind, cut.Statement);
        }
        const FailureKind kind =
            error == QAbstractSocket::UnknownSocketError ? FailureKind::Unreachable : KindOfSocketError(error);
        co_return Failed(message, kind);
    }

    const QSslCertificate server = socket->peerCertificate();
    const QList<QSslCertificate> sent = socket->peerCertificateChain();
    socket->abort();
    if (server.isNull()) {
        co_return Failed(TlsTexts::NoCertificateMessage(), FailureKind::ProtocolError,
                         UserText::Reason("tls.noCertificate"));
    }

    QList<CertificateDetails> chain;
    for (const QSslCertificate& certificate : X509Reader::BuildChain(server, sent)) {
        if (!SameCertificate(certificate, server)) {
            chain.append(ToDetails(certificate));
        }
    }
    co_return InspectedCertificate{
        ToDetails(server),
        chain.isEmpty() ? std::nullopt : std::optional<QList<CertificateDetails>>(chain),
    };
}

} // namespace Tollgard::Core::Tls
