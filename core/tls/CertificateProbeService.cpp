#include "core/tls/CertificateProbeService.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/http/HttpGet.h"
#include "core/http/ReplyAwait.h"
#include "core/http/ReplyTls.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/TlsTexts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace Tollgard::Core::Tls {
namespace {

QUrl ResourceUrl(const QString& baseUrl, const QString& resourcePath)
{
    QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        // Not quoted: the text may carry a password.
        throw ArgumentError(FailureKind::InvalidInput,
                            QStringLiteral("The address is not an absolute HTTP or HTTPS URL."),
                            UserText::Of("tls.addressNotHttp"));
    }
    // The probe accepts any certificate, so whoever answers must not be
    // handed a user name and password (Qt would answer a 401 with those of
    // the address).
    url.setUserInfo(QString());
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    url.setPath(path + resourcePath);
    return url;
}

} // namespace

CertificateProbeService::CertificateProbeService(QString resourcePath, std::chrono::milliseconds timeout)
    : m_resourcePath(std::move(resourcePath)), m_timeout(timeout)
{
}

QCoro::Task<TlsProbeResult> CertificateProbeService::ProbeAsync(QString baseUrl, Async::CancellationToken token)
{
    const QUrl url = ResourceUrl(baseUrl, m_resourcePath);
    // The service may go while the probe waits: after the start, only what
    // the probe holds itself is used.
    const std::chrono::milliseconds limit = m_timeout;

    auto timeout = Async::CancellationTokenSource::CreateLinked({token});
    timeout.CancelAfter(limit);

    Http::LaterPtr<QNetworkAccessManager> manager(new QNetworkAccessManager());
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    Http::LaterPtr<QNetworkReply> reply(manager->get(request));

    // Any certificate is taken, whatever validation says: showing it is the
    // point. Qt reports a certificate that validates only at `encrypted`.
    QSslCertificate captured;
    QObject scope; // ends the connections below with this frame
    // Why the handshake failed, when it did (after it, a certificate would
    // have been captured).
    const Http::ReplyTlsWatch tls(reply.get());
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &scope, [&captured, r = reply.get()] {
        captured = r->sslConfiguration().peerCertificate();
        r->ignoreSslErrors();
    });
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &scope,
                     [&captured, r = reply.get()] { captured = r->sslConfiguration().peerCertificate(); });

    // The reply's head is all the probe waits for: the status and the body
    // do not matter.
    Async::EventLatch arrived;
    QObject::connect(reply.get(), &QNetworkReply::finished, arrived.Context(), [&arrived] { arrived.Fire(0); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, arrived.Context(), [&arrived, r = reply.get()] {
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            arrived.Fire(0);
        }
    });
    const bool canceled = co_await arrived.WaitAsync(timeout.Token()) == Async::EventLatch::Canceled;
    // Any HTTP status means the exchange went through, with or without TLS.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    Failure failed = tls.FailureWithoutStatus(*reply).At(FailureStage::Connect);
    reply->abort();

    if (!captured.isNull()) {
        co_return CertificateFingerprint::Compute(captured);
    }
    if (answered) {
        co_return Fail(Failure(FailureKind::ProtocolError, TlsTexts::NoCertificateMessage(),
                               UserText::Reason("tls.noCertificate"), FailureStage::Connect));
    }
    if (canceled) {
        const bool byCaller = token.IsCancellationRequested();
        failed = Failure(byCaller ? FailureKind::Cancelled : FailureKind::TimedOut,
                         byCaller ? Async::OperationCanceledError().Message() : Http::TimedOutMessage(limit),
                         std::nullopt, FailureStage::Connect);
    }
    co_return Fail(std::move(failed));
}

} // namespace Tollgard::Core::Tls
