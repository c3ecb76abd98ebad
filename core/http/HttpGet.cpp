#include "core/http/HttpGet.h"

#include "core/async/BlockingPool.h"
#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/http/CurlFailure.h"
#include "core/http/CurlLibrary.h"
#include "core/http/TlsFailure.h"
#include "core/http/CurlOrigin.h"
#include "core/http/ReplyTls.h"
#include "core/http/ReplyAwait.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <atomic>
#include <memory>

namespace Tollgard::Core::Http {
namespace {

Result<HttpGetResponse> Interrupted(bool callerCanceled, std::chrono::milliseconds timeout)
{
    if (callerCanceled) {
        return Fail(Failure(FailureKind::Cancelled, Async::OperationCanceledError().Message()));
    }
    return Fail(Failure(FailureKind::TimedOut, TimedOutMessage(timeout)));
}

// The system's proxy settings (on Linux the http_proxy, https_proxy and
// no_proxy variables), asked per request: behind a proxy the public services
// are reachable only through it. Set on the one manager, not process-wide.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

QCoro::Task<Result<HttpGetResponse>> QtGetAsync(HttpGetRequest request, Async::CancellationToken token)
{
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(request.Timeout);

    LaterPtr<QNetworkAccessManager> manager(new QNetworkAccessManager());
    manager->setProxyFactory(new SystemProxyFactory());
    manager->setCookieJar(nullptr);
    QNetworkRequest qtRequest(request.Url);
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.Headers) {
        qtRequest.setRawHeader(name, value);
    }
    LaterPtr<QNetworkReply> reply(manager->get(qtRequest));
    // What the handshake met, to say why there is no reply.
    const ReplyTlsWatch tls(reply.get());

    if (co_await AwaitReply(reply.get(), deadline.Token())) {
        co_return Interrupted(token.IsCancellationRequested(), request.Timeout);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        // Qt flags 4xx and 5xx as errors; here they are replies like any other.
        co_return HttpGetResponse{status.toInt(), reply->readAll()};
    }
    co_return Fail(tls.FailureWithoutStatus(*reply));
}

// What Qt trusts by default, for libcurl: the system's authorities and any
// the application added to Qt's default configuration.
QByteArray TrustedAuthoritiesPem()
{
    QByteArray pem;
    for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates()) {
        pem += certificate.toPem();
    }
    for (const QSslCertificate& certificate : QSslConfiguration::defaultConfiguration().caCertificates()) {
        pem += certificate.toPem();
    }
    return pem;
}

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct CurlEasyFree {
    void operator()(CURL* easy) const { Curl().EasyCleanup(easy); }
};
struct CurlMultiFree {
    void operator()(CURLM* multi) const { Curl().MultiCleanup(multi); }
};
struct CurlListFree {
    void operator()(curl_slist* list) const { Curl().SlistFreeAll(list); }
};

// Runs on a pool thread. The multi interface lets a cancellation wake the
// transfer at once instead of at the next progress callback.
Result<HttpGetResponse> CurlGet(const HttpGetRequest& request, const QByteArray& authorities,
                                Async::CancellationToken token)
{
    try {
        Curl();
    } catch (const Error& error) {
        return Fail(
            Failure(error.Kind(), error.Message(), UserText::Reason("http.clientUnavailable"), FailureStage::Connect));
    }
    std::unique_ptr<CURL, CurlEasyFree> easy(Curl().EasyInit());
    std::unique_ptr<CURLM, CurlMultiFree> multi(Curl().MultiInit());
    if (!easy || !multi) {
        return Fail(Failure(FailureKind::Failed, QStringLiteral("The HTTP client could not be created."),
                            UserText::Reason("http.clientUnavailable"), FailureStage::Connect));
    }
    HttpGetResponse response;

    const QByteArray url = request.Url.toEncoded();
    const QByteArray localAddress = "host!" + request.LocalAddress->toString().toLatin1();
    std::unique_ptr<curl_slist, CurlListFree> headers;
    for (const auto& [name, value] : request.Headers) {
        headers.reset(Curl().SlistAppend(headers.release(), QByteArray(name + ": " + value).constData()));
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_blob authorityBlob{const_cast<char*>(authorities.constData()), static_cast<size_t>(authorities.size()),
                            CURL_BLOB_NOCOPY};

    CURL* e = easy.get();
    Curl().EasySetopt(e, CURLOPT_URL, url.constData());
    Curl().EasySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().EasySetopt(e, CURLOPT_INTERFACE, localAddress.constData());
    Curl().EasySetopt(e, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    Curl().EasySetopt(e, CURLOPT_TCP_NODELAY, 1L);
    // Bound to the chosen interface's address: through a proxy the request
    // would leave from the proxy, not from that interface.
    Curl().EasySetopt(e, CURLOPT_NOPROXY, "*");
    Curl().EasySetopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().EasySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().EasySetopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Timeout.count()));
    Curl().EasySetopt(e, CURLOPT_HTTPHEADER, headers.get());
    // The floor Qt's requests keep (its secure default): the bound requests
    // must not settle for less.
    Curl().EasySetopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    Curl().EasySetopt(e, CURLOPT_CAINFO_BLOB, &authorityBlob);
    Curl().EasySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().EasySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().EasySetopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().EasySetopt(e, CURLOPT_WRITEFUNCTION, &AppendBody);
    Curl().EasySetopt(e, CURLOPT_WRITEDATA, &response.Body);

    Curl().MultiAddHandle(multi.get(), e);
    std::atomic<bool> canceled{false};
    auto registration = token.Register([&canceled, m = multi.get()] {
        canceled = true;
        Curl().MultiWakeup(m);
    });
    int running = 1;
    while (running > 0 && !canceled) {
        if (Curl().MultiPerform(multi.get(), &running) != CURLM_OK) {
            break;
        }
        if (running > 0) {
            Curl().MultiPoll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    registration.Dispose();

    CURLcode code = CURLE_FAILED_INIT;
    int pending = 0;
    while (CURLMsg* message = Curl().MultiInfoRead(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
            code = message->data.result;
        }
    }
    Curl().MultiRemoveHandle(multi.get(), e);

    if (canceled && code != CURLE_OK) {
        return Interrupted(true, request.Timeout);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return Interrupted(false, request.Timeout);
    }
    if (code != CURLE_OK) {
        return Fail(CurlFailureOf(e, code, errorBuffer));
    }
    long status = 0;
    Curl().EasyGetinfo(e, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    return response;
}

} // namespace

FailureStage StageOfReplyError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::AuthenticationRequiredError ||
        error == QNetworkReply::ProxyAuthenticationRequiredError) {
        return FailureStage::Login;
    }
    // Qt numbers the failures of the connection below 100 and the proxy's
    // below 200; a closed connection may come after the request was sent.
    if (error != QNetworkReply::RemoteHostClosedError && error < QNetworkReply::ContentAccessDenied) {
        return FailureStage::Connect;
    }
    return FailureStage::Command;
}

Failure ReplyFailureOf(const QNetworkReply& reply)
{
    // One that names no error was read as far as Qt could, and held no HTTP
    // reply.
    const FailureKind kind =
        reply.error() == QNetworkReply::NoError ? FailureKind::ProtocolError : KindOfReplyError(reply.error());
    return Failure(kind, reply.errorString(), std::nullopt, StageOfReplyError(reply.error()));
}

FailureKind KindOfReplyError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return FailureKind::None;
    case QNetworkReply::ConnectionRefusedError:
        return FailureKind::Refused;
    case QNetworkReply::HostNotFoundError:
        return FailureKind::HostNotFound;
    case QNetworkReply::TimeoutError:
        return FailureKind::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return FailureKind::Cancelled;
    case QNetworkReply::RemoteHostClosedError:
        return FailureKind::ConnectionLost;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
        return FailureKind::ProtocolError;
    case QNetworkReply::AuthenticationRequiredError:
        return FailureKind::LoginRefused;
    default:
        return FailureKind::Unreachable;
    }
}

QString TimedOutMessage(std::chrono::milliseconds timeout)
{
    return QStringLiteral("The request timed out after %1 seconds.").arg(static_cast<double>(timeout.count()) / 1000.0);
}

QCoro::Task<Result<HttpGetResponse>> HttpGetAsync(HttpGetRequest request, Async::CancellationToken token)
{
    if (!request.LocalAddress) {
        co_return co_await QtGetAsync(std::move(request), std::move(token));
    }
    if (token.IsCancellationRequested()) {
        co_return Interrupted(true, request.Timeout);
    }
    const QByteArray authorities = TrustedAuthoritiesPem();
    // Named: g++ 12 destroys a lambda temporary inside co_await twice.
    const auto call = [&request, &authorities, token] { return CurlGet(request, authorities, token); };
    try {
        co_return co_await Async::RunBlocking(Async::SshThreadPool(), call, token);
    } catch (const Async::OperationCanceledError&) {
        // The token fired before the pool thread took the call.
        co_return Interrupted(true, request.Timeout);
    }
}

} // namespace Tollgard::Core::Http
