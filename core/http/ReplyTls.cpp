#include "core/http/ReplyTls.h"

#include "core/http/HttpGet.h"

#include <QNetworkReply>

namespace Tollgard::Core::Http {

ReplyTlsWatch::ReplyTlsWatch(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::sslErrors, &m_scope,
                     [this](const QList<QSslError>& errors) { m_certificateErrors = errors; });
    QObject::connect(reply, &QNetworkReply::encrypted, &m_scope, [this] { m_encrypted = true; });
}

std::optional<Failure> ReplyTlsWatch::FailureOf(const QNetworkReply& reply) const
{
    const QString message = reply.errorString();
    if (reply.error() == QNetworkReply::SslHandshakeFailedError && !m_certificateErrors.isEmpty()) {
        return Failure(FailureKind::Failed, message, CertificateErrorsReason(m_certificateErrors),
                       FailureStage::Connect);
    }
    if (reply.error() == QNetworkReply::SslHandshakeFailedError) {
        return TlsFailureOfHandshakeMessage(message);
    }
    // Closed before any reply and before the handshake was done: the server
    // hung up on the client's hello.
    if (reply.error() == QNetworkReply::RemoteHostClosedError && !m_encrypted &&
        reply.url().scheme().toLower() == u"https") {
        return TlsHandshakeCut(message);
    }
    return std::nullopt;
}

Failure ReplyTlsWatch::FailureWithoutStatus(const QNetworkReply& reply) const
{
    return FailureOf(reply).value_or(ReplyFailureOf(reply));
}

} // namespace Tollgard::Core::Http
