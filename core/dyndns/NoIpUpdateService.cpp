#include "core/dyndns/NoIpUpdateService.h"

#include "core/dyndns/DynDnsLog.h"
#include "core/dyndns/NoIpAccountCheck.h"
#include "core/dyndns/DynDnsTexts.h"

#include "core/dyndns/LocalNetworkInterfaceLookup.h"
#include "core/http/HttpGet.h"
#include "core/http/HttpStatusText.h"

#include <QUrl>

#include <utility>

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

struct SuccessToken {
    const char* Token;
    const char* Message;
    NoIpReply Reply;
};

// The provider's documented successes; each carries the address after the
// token.
constexpr SuccessToken kSuccessTokens[] = {
    {"good", "Host name updated: ", NoIpReply::Updated},
    {"nochg", "Host name already up to date: ", NoIpReply::Unchanged},
};

// The provider's documented refusals, each with its kind and the page's
// sentence by key; a refused login has none, its kind's sentence names the
// provider. The provider's own text is not shown.
std::optional<Failure> RefusalOf(const QString& token)
{
    const auto refused = [](FailureKind kind, const char* message, std::optional<UserText> statement,
                            FailureStage stage = FailureStage::Command) {
        return Failure(kind, QString::fromUtf8(message), std::move(statement), stage);
    };
    static const std::pair<QLatin1StringView, Failure> refusals[] = {
        {QLatin1StringView("nohost"),
         refused(FailureKind::NotFound, "The host name does not exist in this No-IP account.",
                 UserText::Of("noIp.reply.noHost"))},
        {QLatin1StringView("badauth"), refused(FailureKind::LoginRefused, "No-IP refused the user name or password.",
                                               std::nullopt, FailureStage::Login)},
        {QLatin1StringView("badagent"),
         refused(FailureKind::HostError, "No-IP blocked this updater.", UserText::Of("noIp.reply.badAgent"))},
        {QLatin1StringView("!donator"), refused(FailureKind::AccessDenied, "This update needs a paid No-IP account.",
                                                UserText::Of("noIp.reply.notDonator"))},
        {QLatin1StringView("abuse"),
         refused(FailureKind::HostError, "No-IP blocked the host name for abuse.", UserText::Of("noIp.reply.abuse"))},
        {QLatin1StringView("911"), refused(FailureKind::HostError, "No-IP has a server problem; try again later.",
                                           UserText::Of("noIp.reply.serverProblem"))},
        {QLatin1StringView("notfqdn"),
         refused(FailureKind::InvalidInput, "The host name is not a fully qualified domain name.",
                 UserText::Of("noIp.reply.notFqdn"))},
    };
    for (const auto& [known, refusal] : refusals) {
        if (token == known) {
            return refusal;
        }
    }
    return std::nullopt;
}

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
    for (const SuccessToken& known : kSuccessTokens) {
        if (token == QLatin1String(known.Token)) {
            return NoIpUpdate{QString::fromUtf8(known.Message) + rest.value_or(QString()), rest, known.Reply};
        }
    }
    if (auto refusal = RefusalOf(token)) {
        return Fail(std::move(*refusal));
    }
    return Fail(Failure(FailureKind::ProtocolError, DynDnsTexts::UnrecognisedReply(reply)));
}

QCoro::Task<NoIpUpdateResult> NoIpUpdateService::UpdateAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                                             Async::CancellationToken token)
{
    // Stored before such values were refused where they come in: a line
    // break would end the host name's query value early, a NUL would cut the
    // password short at the provider.
    if (const auto field = FieldWithControlCharacter(account)) {
        co_return Fail(Failure(FailureKind::InvalidInput, ControlCharacterAtUse(*field),
                               ControlCharacterStatement(*field), FailureStage::Login));
    }
    std::optional<QHostAddress> localAddress;
    if (kind != PreferredNetworkInterface::Automatic) {
        localAddress = m_lookup(kind);
        if (!localAddress) {
            co_return Fail(Failure(FailureKind::Unreachable, DynDnsTexts::NoActiveInterface(KindName(kind)),
                                   UserText::Of("noIp.reply.noInterface"), FailureStage::Connect));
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
        // The request's failure as the transport met it, its kind and reason:
        // the provider was not reached (a time-out or the caller's cancel
        // before any reply too).
        co_return Fail(answer.error().At(FailureStage::Connect));
    }
    const Http::HttpGetResponse& response = *answer;
    const QString body = QString::fromUtf8(response.Body).trimmed();
    qCDebug(dyndnsLog).noquote() << QStringLiteral("The provider answered HTTP %1: %2").arg(response.Status).arg(body);
    if (!response.IsSuccessStatus()) {
        const bool loginRefused = response.Status == 401;
        co_return Fail(Failure(loginRefused ? FailureKind::LoginRefused : FailureKind::HostError,
                               DynDnsTexts::HttpFailure(response.Status, body), Http::StatusReason(response.Status),
                               loginRefused ? FailureStage::Login : FailureStage::Command));
    }
    co_return ParseResponse(body);
}

} // namespace Tollgard::Core::DynDns
