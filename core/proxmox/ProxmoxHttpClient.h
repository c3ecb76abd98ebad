#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"
#include "core/common/Result.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/http/PinnedConnectionPool.h"
#include "core/http/ReplyAwait.h"
#include "core/tls/TlsPinCheck.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Tollgard::Core::Proxmox {

// Form fields of a request body, in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A reply read in full.
struct HttpResponse {
    int Status = 0;
    QByteArray Body;
    // From sending the request to the end of the reply (time spent waiting
    // for a free connection not included).
    std::chrono::milliseconds Elapsed{0};
};

// Makes the transport of one endpoint's requests. A manager it returns carries
// the requests as it is, without the certificate pin check (tests use it to
// put a transport of their own beneath the client); returning none keeps the
// standard pinned transport. The application sets none.
using HttpHandlerFactory = std::function<std::unique_ptr<QNetworkAccessManager>(const Endpoints::EndpointConfig&)>;

// The HTTP client of one Proxmox request (or one login): the endpoint's base
// address, the headers that every request carries, and the pooled manager of
// the endpoint's origin under its pin, whose connections are kept alive
// between requests. Lives on the thread that made it.
class ProxmoxHttpClient {
public:
    // A pin check of none means the manager came from a handler factory.
    ProxmoxHttpClient(QUrl baseAddress, std::shared_ptr<Http::PinnedConnectionPool::Origin> origin,
                      std::optional<Tls::TlsPinCheck> pinCheck);
    ~ProxmoxHttpClient();
    ProxmoxHttpClient(const ProxmoxHttpClient&) = delete;
    ProxmoxHttpClient& operator=(const ProxmoxHttpClient&) = delete;

    // The standard client for an endpoint: pinned when a pin is given,
    // ordinary chain and host-name validation when not. A factory that yields
    // a manager replaces the standard transport. Raises ArgumentError for an
    // endpoint URL that is not an absolute HTTP(S) URL.
    static std::unique_ptr<ProxmoxHttpClient> Create(const Endpoints::EndpointConfig& endpoint,
                                                     const std::optional<QString>& pin,
                                                     const HttpHandlerFactory& factory,
                                                     Http::PinnedConnectionPool& pool);

    const QUrl& BaseAddress() const { return m_baseAddress; }
    void AddDefaultHeader(QByteArray name, QByteArray value);

    // Sends one request for a path relative to the base address and waits for
    // the complete reply, body included. A non-empty form goes as a URL-encoded
    // body; an empty one sends no body. The request first waits for a free
    // connection of its origin; the budget, when given, starts once it is
    // sent. When the token or the budget fires the request is aborted and
    // OperationCanceledError raised. A failure without a reply (a refused or
    // reset connection, an unknown host, a failed TLS handshake, a broken
    // reply) is the failure, in Qt's or libcurl's words.
    QCoro::Task<Result<HttpResponse>> SendAsync(QByteArray method, QString relativePath, FormFields form,
                                                HeaderList headers, Async::CancellationToken token,
                                                std::optional<std::chrono::milliseconds> budget = std::nullopt);

    // The fingerprint the server presented when the pin check refused it.
    std::optional<QString> ObservedMismatch() const;

private:
    QUrl m_baseAddress;
    std::shared_ptr<Http::PinnedConnectionPool::Origin> m_origin;
    std::optional<Tls::TlsPinCheck> m_pinCheck;
    HeaderList m_defaultHeaders;
};

// The text with one slash appended unless it already ends with one.
QString EnsureTrailingSlash(const QString& text);

// The endpoint URL, with a trailing slash, as the base of relative paths.
// Raises ArgumentError unless it is an absolute HTTPS URL with a host.
QUrl ParseBaseAddress(const QString& url);

// A value for a path segment or a query: every character outside RFC 3986's
// unreserved set percent-encoded from its UTF-8 bytes (a slash is %2F).
QString EscapeDataString(const QString& value);

// application/x-www-form-urlencoded, in the order given.
QByteArray EncodeForm(const FormFields& form);

} // namespace Tollgard::Core::Proxmox
