#include "core/proxmox/ProxmoxHttpClient.h"

#include "core/http/CurlOrigin.h"
#include "core/http/HttpGet.h"
#include "core/http/ReplyTls.h"
#include "core/proxmox/ProxmoxLog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Tollgard::Core::Proxmox {

namespace {

constexpr qsizetype MaximumKeptAddresses = 1024;

} // namespace

ProxmoxHttpClient::ProxmoxHttpClient(QUrl baseAddress, std::shared_ptr<Http::PinnedConnectionPool::Origin> origin,
                                     std::optional<Tls::TlsPinCheck> pinCheck)
    : m_baseAddress(std::move(baseAddress)), m_origin(std::move(origin)), m_pinCheck(std::move(pinCheck))
{
}

ProxmoxHttpClient::~ProxmoxHttpClient() = default;

std::unique_ptr<ProxmoxHttpClient> ProxmoxHttpClient::Create(const Endpoints::EndpointConfig& endpoint,
                                                             const std::optional<QString>& pin,
                                                             const HttpHandlerFactory& factory,
                                                             Http::PinnedConnectionPool& pool)
{
    QUrl base = ParseBaseAddress(endpoint.Url);
    if (factory) {
        if (std::unique_ptr<QNetworkAccessManager> custom = factory(endpoint)) {
            return std::make_unique<ProxmoxHttpClient>(
                std::move(base), Http::PinnedConnectionPool::Single(std::move(custom)), std::nullopt);
        }
    }
    // The origin's manager under this very pin: its connections were all let
    // through by this pin, and each new or resumed one meets it again. The
    // check itself is per request, so a refusal is reported to the request
    // that met it.
    auto origin = pool.For(base, pin);
    return std::make_unique<ProxmoxHttpClient>(std::move(base), std::move(origin), Tls::TlsPinCheck(pin));
}

void ProxmoxHttpClient::AddDefaultHeader(QByteArray name, QByteArray value)
{
    m_defaultHeaders.append({std::move(name), std::move(value)});
}

QCoro::Task<Result<HttpResponse>> ProxmoxHttpClient::SendAsync(QByteArray method, QString relativePath, FormFields form,
                                                               HeaderList headers, Async::CancellationToken token,
                                                               std::optional<std::chrono::milliseconds> budget)
{
    const QUrl url = m_baseAddress.resolved(QUrl(relativePath, QUrl::StrictMode));
    if (!url.isValid()) {
        throw ArgumentError(FailureKind::InvalidInput,
                            QStringLiteral("The request path is not a valid relative URL: %1").arg(relativePath),
                            UserText::Of("proxmox.requestPathInvalid", {relativePath}));
    }
    QByteArray body;
    if (!form.isEmpty()) {
        body = EncodeForm(form);
    }

    // Keep the origin (and its manager) alive while this request runs, even if
    // the pool goes first.
    const std::shared_ptr<Http::PinnedConnectionPool::Origin> origin = m_origin;
    const Async::AsyncSemaphore::Releaser slot = co_await origin->Gate.AcquireAsync(token);
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    if (budget) {
        deadline.CancelAfter(*budget);
    }
    QElapsedTimer elapsed;
    elapsed.start();

    if (origin->Curl) {
        Http::CurlOrigin::Request sent{method, url, m_defaultHeaders + headers, std::nullopt};
        if (!form.isEmpty()) {
            sent.Headers.append(
                {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")});
            sent.Body = std::move(body);
        }
        // The path alone: queries, headers and bodies may hold tickets and passwords.
        qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.host() << url.path();
        Result<Http::CurlOrigin::Response> answer;
        try {
            Http::CurlOrigin::Admit admit = [check = *m_pinCheck](const QByteArray& der) { return check.Admit(der); };
            answer = co_await origin->Curl->SendAsync(std::move(sent), std::move(admit), deadline.Token());
        } catch (const Async::OperationCanceledError&) {
            qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path() << "ended before its reply";
            throw;
        }
        if (!answer) {
            qCInfo(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path()
                                         << "failed:" << answer.error().Message;
            co_return Fail(answer.error());
        }
        qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path() << "answered" << answer->Status;
        co_return HttpResponse{answer->Status, std::move(answer->Body), std::chrono::milliseconds(elapsed.elapsed())};
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : std::as_const(m_defaultHeaders)) {
        request.setRawHeader(name, value);
    }
    for (const auto& [name, value] : std::as_const(headers)) {
        request.setRawHeader(name, value);
    }
    if (m_pinCheck) {
        m_pinCheck->Apply(request);
    }

    if (!form.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    }
    QNetworkAccessManager& manager = *origin->Manager;
    Http::LaterPtr<QNetworkReply> reply(form.isEmpty() ? manager.sendCustomRequest(request, method)
                                                       : manager.sendCustomRequest(request, method, body));
    if (m_pinCheck) {
        m_pinCheck->Watch(reply.get());
    }
    const Http::ReplyTlsWatch tls(reply.get());

    // The path alone: queries, headers and bodies may hold tickets and passwords.
    qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.host() << url.path();
    const bool aborted = co_await Http::AwaitReply(reply.get(), deadline.Token());
    if (aborted) {
        qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path() << "ended before its reply";
        throw Async::OperationCanceledError();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt numbers the failures of the connection itself below 100; one after
    // the head (the server closed before the whole body) still carries the
    // status, but what was read is not the reply.
    const bool broken = reply->error() != QNetworkReply::NoError && reply->error() < 100;
    if (!status.isValid() || broken) {
        qCInfo(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path() << "failed:" << reply->errorString();
        co_return Fail(tls.FailureWithoutStatus(*reply));
    }
    qCDebug(proxmoxLog).noquote() << QString::fromLatin1(method) << url.path() << "answered" << status.toInt();
    co_return HttpResponse{status.toInt(), reply->readAll(), std::chrono::milliseconds(elapsed.elapsed())};
}

std::optional<QString> ProxmoxHttpClient::ObservedMismatch() const
{
    return m_pinCheck ? m_pinCheck->ObservedMismatch() : std::nullopt;
}

QString EnsureTrailingSlash(const QString& text)
{
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

QUrl ParseBaseAddress(const QString& url)
{
    // Every request parses its endpoint's address, and a strict parse costs
    // more than the rest of a kept-alive request's own work: addresses that
    // passed are kept (per thread, a bounded number).
    thread_local QHash<QString, QUrl> accepted;
    if (const auto found = accepted.constFind(url); found != accepted.cend()) {
        return *found;
    }
    QUrl base(EnsureTrailingSlash(url), QUrl::StrictMode);
    // Plain HTTP would carry the API token or the login password and ticket
    // in the clear; the Proxmox APIs only listen on HTTPS anyway.
    if (!base.isValid() || base.isRelative() || base.host().isEmpty() ||
        base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        const QString shown = base.toDisplayString(QUrl::RemoveUserInfo);
        throw ArgumentError(FailureKind::InvalidInput,
                            QStringLiteral("The endpoint address is not an absolute HTTPS URL: %1").arg(shown),
                            UserText::Of("proxmox.addressNotHttps", {shown}));
    }
    if (accepted.size() >= MaximumKeptAddresses) {
        accepted.clear();
    }
    accepted.insert(url, base);
    return base;
}

QString EscapeDataString(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QByteArray EncodeForm(const FormFields& form)
{
    QByteArray body;
    for (const auto& [key, value] : form) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace Tollgard::Core::Proxmox
