#include "core/dyndns/NoIpUpdateService.h"

#include "core/dyndns/DynDnsLog.h"
#include "core/dyndns/NoIpAccountCheck.h"
#include "core/dyndns/DynDnsTexts.h"

#include "core/dyndns/LocalNetworkInterfaceLookup.h"
#include "core/http/HttpGet.h"
#include "core/http/HttpStatusText.h"

#include <QUrl>

namespace Tollgard::Core::DynDns {
namespace {

QString KindName(PreferredNetworkInterface kind)
{
    switch (kind) {
    case PreferredNetworkInterface::WiFi:
        return QStringLiteral("WiFi");
    case PreferredNetworkInterface::Cellular:
        return QStringLiteral("Cellular");
    case PreferredNetworkInterface::Automatic:
        return QStringLiteral("Automatic");
    }
    return QString::number(static_cast<int32_t>(kind));
}

struct ReplyToken {
    const char* Token;
    bool Success;
    const char* Message;
    NoIpReply Reply;
    FailureKind Kind;
};

// The provider's documented replies. A success carries the address after
// the token; a refusal's own text is not shown.
constexpr ReplyToken kReplyTokens[] = {
    {"good", true, "Host name updated: ", NoIpReply::Updated, FailureKind::None},
    {"nochg", true, "Host name already up to date: ", NoIpReply::Unchanged, FailureKind::None},
    {"nohost", false, "The host name does not exist in this No-IP account.", NoIpReply::NoHost, FailureKind::NotFound},
    {"badauth", false, "No-IP refused the user name or password.", NoIpReply::BadAuth, FailureKind::LoginRefused},
    {"badagent", false, "No-IP blocked this updater.", NoIpReply::BadAgent, FailureKind::HostError},
    {"!donator", false, "This update needs a paid No-IP account.", NoIpReply::NotDonator, FailureKind::AccessDenied},
    {"abuse", false, "No-IP blocked the host name for abuse.", NoIpReply::Abuse, FailureKind::HostError},
    {"911", false, "No-IP has a server problem; try again later.", NoIpReply::ServerProblem, FailureKind::HostError},
    {"notfqdn", false, "The host name is not a fully qualified domain name.", NoIpReply::NotFqdn,
     FailureKind::InvalidInput},
};

} // namespace

NoIpUpdateService::NoIpUpdateService() : NoIpUpdateService(Settings()) {}

NoIpUpdateService::NoIpUpdateService(Settings settings, InterfaceLookup lookup)
    : m_settings(std::move(settings)), m_lookup(std::move(lookup))
{
    if (!m_lookup) {
        m_lookup = [](PreferredNetworkInterface kind) { return LocalNetworkInterfaceLookup::FindLocalAddress(kind); };
    }
}

QByteArray NoIpUpdateService::BasicAuthorization(const QString& username, const QString& password)
{
    // UTF-8 (RFC 7617's charset): any character survives, none becomes "?".
    return "Basic " + (username + QLatin1Char(':') + password).toUtf8().toBase64();
}

NoIpUpdateResult NoIpUpdateService::ParseResponse(const QString& reply)
{
    const qsizetype space = reply.indexOf(QLatin1Char(' '));
    const QString token = space < 0 ? reply : reply.left(space);
    const std::optional<QString> rest = space < 0 ? std::nullopt : std::optional<QString>(reply.mid(space + 1));
    for (const ReplyToken& known : kReplyTokens) {
        if (token != QLatin1String(known.Token)) {
            continue;
        }
        if (!known.Success) {
            return NoIpUpdateResult::Fail(QString::fromUtf8(known.Message), known.Reply, known.Kind);
        }
        return NoIpUpdateResult::Ok(QString::fromUtf8(known.Message) + rest.value_or(QString()), rest, known.Reply);
    }
    return NoIpUpdateResult::Fail(DynDnsTexts::UnrecognisedReply(reply), NoIpReply::Unrecognised,
                                  FailureKind::ProtocolError);
}

QCoro::Task<NoIpUpdateResult> NoIpUpdateService::UpdateAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                                             Async::CancellationToken token)
{
    // Stored before such values were refused where they come in: a line
    // break would end the host name's query value early, a NUL would cut the
    // password short at the provider.
    if (const auto field = FieldWithControlCharacter(account)) {
        NoIpUpdateResult refused =
            NoIpUpdateResult::Fail(ControlCharacterAtUse(*field), NoIpReply::NoReply, FailureKind::InvalidInput);
        refused.Statement = ControlCharacterStatement(*field);
        co_return refused;
    }
    std::optional<QHostAddress> localAddress;
    if (kind != PreferredNetworkInterface::Automatic) {
        localAddress = m_lookup(kind);
        if (!localAddress) {
            co_return NoIpUpdateResult::Fail(DynDnsTexts::NoActiveInterface(KindName(kind)), NoIpReply::NoInterface,
                                             FailureKind::Unreachable);
        }
    }

    Http::HttpGetRequest request;
    // Every character outside RFC 3986's unreserved set is percent-encoded
    // (as UTF-8), so the host name stays one query value.
    request.Url = QUrl::fromEncoded(m_settings.UpdateEndpoint.toUtf8() + QUrl::toPercentEncoding(account.Hostname),
                                    QUrl::StrictMode);
    request.Headers = {{"Authorization", BasicAuthorization(account.Username, account.Password)},
                       {"User-Agent", m_settings.UserAgent.toUtf8()}};
    request.Timeout = m_settings.Timeout;
    request.LocalAddress = localAddress;

    // The host name and the provider; never the authorization header.
    qCDebug(dyndnsLog).noquote() << QStringLiteral("Updating %1 at %2").arg(account.Hostname, request.Url.host());
    const Result<Http::HttpGetResponse> answer = co_await Http::HttpGetAsync(std::move(request), std::move(token));
    if (!answer) {
        NoIpUpdateResult failed =
            NoIpUpdateResult::Fail(answer.error().Message, NoIpReply::NoReply, answer.error().Kind);
        failed.Statement = answer.error().Statement;
        co_return failed;
    }
    const Http::HttpGetResponse& response = *answer;
    const QString body = QString::fromUtf8(response.Body).trimmed();
    qCDebug(dyndnsLog).noquote() << QStringLiteral("The provider answered HTTP %1: %2").arg(response.Status).arg(body);
    if (!response.IsSuccessStatus()) {
        NoIpUpdateResult refused =
            NoIpUpdateResult::Fail(DynDnsTexts::HttpFailure(response.Status, body), NoIpReply::HttpFailure,
                                   response.Status == 401 ? FailureKind::LoginRefused : FailureKind::HostError);
        refused.Statement = Http::StatusReason(response.Status);
        co_return refused;
    }
    co_return ParseResponse(body);
}

} // namespace Tollgard::Core::DynDns
