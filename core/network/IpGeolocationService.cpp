#include "core/network/IpGeolocationService.h"

#include "core/common/ExceptionChainFormatter.h"
#include "core/diagnostics/HostResolve.h"
#include "core/network/NetworkLog.h"
#include "core/network/PublicAddress.h"
#include "core/http/HttpGet.h"
#include "core/http/HttpStatusText.h"
#include "core/json/JsonContractReader.h"

// The providers' own keys.
namespace Tollgard::Core::Json::Wire {

template<>
struct Contract<Network::PrimaryGeolocationConnection> {
    using R = Network::PrimaryGeolocationConnection;
    static constexpr MemberInfo Members[] = {Member<&R::Org>("org"), Member<&R::Isp>("isp")};
};

template<>
struct Contract<Network::PrimaryGeolocationReply> {
    using R = Network::PrimaryGeolocationReply;
    static constexpr MemberInfo Members[] = {
        Member<&R::Ip>("ip"),
        Member<&R::Success>("success"),
        Member<&R::Message>("message"),
        Member<&R::City>("city"),
        Member<&R::Region>("region"),
        Member<&R::Country>("country"),
        Member<&R::CountryCode>("country_code"),
        Member<&R::Connection>("connection"),
    };
};

template<>
struct Contract<Network::FallbackGeolocationReply> {
    using R = Network::FallbackGeolocationReply;
    static constexpr MemberInfo Members[] = {
        Member<&R::Ip>("ip"),
        Member<&R::City>("city"),
        Member<&R::Region>("region"),
        Member<&R::CountryName>("country_name"),
        Member<&R::CountryCode>("country_code"),
        Member<&R::Org>("org"),
        Member<&R::Error>("error"),
        Member<&R::Reason>("reason"),
    };
};

} // namespace Tollgard::Core::Json::Wire

namespace Tollgard::Core::Network {
namespace {

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// RFC 3986: everything but the unreserved characters percent-encoded.
QString Escaped(const QString& ip) { return QString::fromLatin1(QUrl::toPercentEncoding(ip)); }

QString OrEmpty(const std::optional<QString>& value) { return value.value_or(QString(QLatin1String(""))); }

QString AddressOf(const std::optional<QString>& replied, const QString& asked)
{
    if (replied) {
        return *replied;
    }
    // A blank request asked for the caller's own address, not for "  ".
    return IsBlank(asked) ? QString(QLatin1String("")) : asked;
}

const QString DefaultReason = QStringLiteral("no reason given");

template<typename Reply>
std::optional<Reply> ReadReply(const QByteArray& body)
{
    return Json::Wire::Read<Reply>(QByteArrayView(body));
}

tl::unexpected<Failure> NoLocation(FailureKind kind, QString reason, std::optional<UserText> statement = std::nullopt)
{
    return Fail(Failure(kind, std::move(reason), std::move(statement), FailureStage::Command));
}

// One provider's reply: none, after telling the log why, for a failed
// request, a status outside 2xx, an unreadable body or the JSON literal null.
template<typename Reply>
QCoro::Task<Result<Reply>> FetchReplyAsync(QUrl url, QString provider, void (*log)(const QString&),
                                           Async::CancellationToken token)
{
    Http::HttpGetRequest request{url, {}, IpGeolocationService::RequestTimeout, std::nullopt};
    const Result<Http::HttpGetResponse> answer = co_await Http::HttpGetAsync(std::move(request), std::move(token));
    if (!answer) {
        // A caller that gave up (a page that went, a newer read) is not the
        // provider's fault, and not logged as one.
        if (answer.error().Kind != FailureKind::Cancelled) {
            log(provider + answer.error().Message);
        }
        co_return Fail(answer.error());
    }
    const Http::HttpGetResponse& response = *answer;
    if (!response.IsSuccessStatus()) {
        log(provider + QString::number(response.Status));
        co_return NoLocation(FailureKind::HostError, QStringLiteral("HTTP %1").arg(response.Status),
                             Http::StatusReason(response.Status));
    }
    std::optional<Reply> reply;
    try {
        reply = ReadReply<Reply>(response.Body);
    } catch (const std::exception& error) {
        log(provider + ExceptionChainFormatter::Describe(error));
        co_return NoLocation(FailureKind::ProtocolError, ExceptionChainFormatter::Describe(error));
    }
    if (!reply) {
        log(provider + DefaultReason);
        co_return NoLocation(FailureKind::ProtocolError, DefaultReason);
    }
    co_return std::move(*reply);
}

} // namespace

void IpGeolocationService::Log(const QString& line) { qCInfo(networkLog).noquote() << line; }

QUrl IpGeolocationService::PrimaryUrl(const QString& ip) const
{
    if (IsBlank(ip)) {
        return QUrl(m_settings.PrimaryBaseUrl);
    }
    return QUrl(m_settings.PrimaryBaseUrl + Escaped(ip), QUrl::StrictMode);
}

QUrl IpGeolocationService::FallbackUrl(const QString& ip) const
{
    if (IsBlank(ip)) {
        return QUrl(m_settings.FallbackOwnAddressUrl);
    }
    return QUrl(m_settings.FallbackPrefix + Escaped(ip) + m_settings.FallbackSuffix, QUrl::StrictMode);
}

std::optional<PrimaryGeolocationReply> IpGeolocationService::ReadPrimaryReply(const QByteArray& body)
{
    return ReadReply<PrimaryGeolocationReply>(body);
}

std::optional<FallbackGeolocationReply> IpGeolocationService::ReadFallbackReply(const QByteArray& body)
{
    return ReadReply<FallbackGeolocationReply>(body);
}

QCoro::Task<IpGeolocationLookup> IpGeolocationService::TryPrimaryProviderAsync(QString ip,
                                                                               Async::CancellationToken token) const
{
    const QString provider = QStringLiteral("primary geolocation provider: ");
    const QUrl url = PrimaryUrl(ip);
    const auto reply = co_await FetchReplyAsync<PrimaryGeolocationReply>(url, provider, &Log, std::move(token));
    if (!reply) {
        co_return Fail(reply.error());
    }
    // A missing flag counts as success.
    if (reply->Success == false) {
        Log(provider + reply->Message.value_or(DefaultReason));
        co_return NoLocation(FailureKind::HostError, reply->Message.value_or(DefaultReason));
    }
    QString organization = OrEmpty(std::nullopt);
    if (reply->Connection) {
        organization = reply->Connection->Org ? *reply->Connection->Org : OrEmpty(reply->Connection->Isp);
    }
    co_return IpGeolocationInfo{AddressOf(reply->Ip, ip), OrEmpty(reply->City), OrEmpty(reply->Region),
                                OrEmpty(reply->Country),  reply->CountryCode,   organization};
}

QCoro::Task<IpGeolocationLookup> IpGeolocationService::TryFallbackProviderAsync(QString ip,
                                                                                Async::CancellationToken token) const
{
    const QString provider = QStringLiteral("fallback geolocation provider: ");
    const QUrl url = FallbackUrl(ip);
    const auto reply = co_await FetchReplyAsync<FallbackGeolocationReply>(url, provider, &Log, std::move(token));
    if (!reply) {
        co_return Fail(reply.error());
    }
    // A missing flag counts as no error.
    if (reply->Error == true) {
        Log(provider + reply->Reason.value_or(DefaultReason));
        co_return NoLocation(FailureKind::HostError, reply->Reason.value_or(DefaultReason));
    }
    co_return IpGeolocationInfo{AddressOf(reply->Ip, ip),    OrEmpty(reply->City), OrEmpty(reply->Region),
                                OrEmpty(reply->CountryName), reply->CountryCode,   OrEmpty(reply->Org)};
}

QCoro::Task<Result<QString>> IpGeolocationService::PublicAddressOfAsync(QString host, Async::CancellationToken token)
{
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(RequestTimeout);
    Diagnostics::ResolvedHost resolved;
    try {
        resolved = co_await Diagnostics::ResolveHostAsync(host, deadline.Token());
    } catch (const Async::OperationCanceledError&) {
        co_return Fail(Failure(token.IsCancellationRequested() ? FailureKind::Cancelled : FailureKind::TimedOut, {},
                               std::nullopt, FailureStage::Connect));
    }
    if (resolved.Addresses.isEmpty()) {
        Log(QStringLiteral("geolocation: %1 not looked up: %2").arg(host, resolved.ErrorMessage));
        co_return Fail(Failure(FailureKind::HostNotFound, resolved.ErrorMessage, std::nullopt, FailureStage::Connect));
    }
    // A name that also leads inside a network is an internal one.
    for (const QHostAddress& address : resolved.Addresses) {
        if (!IsPublicAddress(address)) {
            Log(QStringLiteral("geolocation: %1 not looked up: not a public address").arg(host));
            co_return Fail(Failure(FailureKind::InvalidInput, {}, std::nullopt, FailureStage::Connect));
        }
    }
    // An IPv4 address in IPv6 form goes out as the IPv4 address it is.
    const QHostAddress first = resolved.Addresses.first();
    bool mapped = false;
    const quint32 v4 = first.toIPv4Address(&mapped);
    co_return mapped ? QHostAddress(v4).toString() : first.toString();
}

QCoro::Task<IpGeolocationLookup> IpGeolocationService::GetLocationAsync(QString ip,
                                                                        Async::CancellationToken cancellationToken)
{
    // Only a public address leaves the device: never a name (it is resolved
    // here) and never an address of a private or local network.
    if (!IsBlank(ip)) {
        const Result<QString> address = co_await PublicAddressOfAsync(ip.trimmed(), cancellationToken);
        if (!address) {
            co_return Fail(address.error());
        }
        ip = *address;
    }
    IpGeolocationLookup primary = co_await TryPrimaryProviderAsync(ip, cancellationToken);
    if (primary || cancellationToken.IsCancellationRequested()) {
        if (!primary) {
            // The caller gave up while the provider was asked: not the
            // provider's failure, whatever the request met.
            primary.error().Kind = FailureKind::Cancelled;
        }
        co_return primary;
    }
    co_return co_await TryFallbackProviderAsync(ip, cancellationToken);
}

} // namespace Tollgard::Core::Network
