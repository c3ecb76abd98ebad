#include "core/iis/IisSshService.h"

#include "core/iis/IisDemoData.h"
#include "core/iis/IisOutputParser.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Iis {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace PowerShell = Ssh::PowerShell;

namespace {

using Sites = QList<Iis::IisSiteSummary>;

const QString SiteKind = QStringLiteral("site");
const QString AppPoolKind = QStringLiteral("apppool");
const QString StartVerb = QStringLiteral("start");
const QString StopVerb = QStringLiteral("stop");
const QString RecycleVerb = QStringLiteral("recycle");

} // namespace

IisSshService::IisSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}

QString IisSshService::ListCommand()
{
    // One object with both lists, always arrays; bindings joined as
    // "protocol information" pairs. The WebAdministration module is often
    // missing where IIS was installed with its default options; appcmd.exe
    // always comes with IIS, so without the module the lists come from its
    // XML (the site's configuration carries its bindings, its root
    // application's pool and that application's root folder).
    static const QString command = Ssh::WindowsListingCommand(
        QStringLiteral(
            "$m=$true;try{Import-Module WebAdministration -ErrorAction Stop}catch{$m=$false};"
            "if($m){"
            "$s=@(Get-Website|%{[pscustomobject]@{"
            "Name=[string]$_.name;State=[string]$_.state;PhysicalPath=[string]$_.physicalPath;"
            "ApplicationPool=[string]$_.applicationPool;"
            "Bindings=(@($_.bindings.Collection|%{$_.protocol+' '+$_.bindingInformation}) -join ', ')}});"
            "$p=@(Get-ChildItem IIS:\\AppPools|%{[pscustomobject]@{Name=[string]$_.name;State=[string]$_.state}})"
            "}else{"
            "$a=\"$env:windir\\system32\\inetsrv\\appcmd.exe\";if(!(Test-Path $a)){throw ") +
        PowerShell::QuoteLiteral(QString::fromLatin1(NotInstalledMarker)) +
        QStringLiteral(
            "};"
            "$x=[xml](& $a list site /config /xml|Out-String);"
            "$s=@($x.appcmd.SITE|?{$_}|%{$c=$_.site;$r=@($c.application|?{$_.path -eq '/'})[0];"
            "$v=@($r.virtualDirectory|?{$_.path -eq '/'})[0];[pscustomobject]@{"
            "Name=[string]$_.'SITE.NAME';State=[string]$_.state;PhysicalPath=[string]$v.physicalPath;"
            "ApplicationPool=[string]$r.applicationPool;"
            "Bindings=(@($c.bindings.binding|?{$_}|%{$_.protocol+' '+$_.bindingInformation}) -join ', ')}});"
            "$y=[xml](& $a list apppool /xml|Out-String);"
            "$p=@($y.appcmd.APPPOOL|?{$_}|%{[pscustomobject]@{Name=[string]$_.'APPPOOL.NAME';State=[string]$_.state}})"
            "};"
            "W (ConvertTo-Json -InputObject ([pscustomobject]@{Sites=$s;Pools=$p}) -Depth 4 -Compress)"));
    return command;
}

QString IisSshService::NotInstalledMessage()
{
    return QStringLiteral(
        "IIS is not installed on this host: it has neither the WebAdministration module nor appcmd.exe.");
}

QString IisSshService::AppCmd(const QString& verb, const QString& objectKind, const QString& name)
{
    const QString selector = objectKind == SiteKind ? QStringLiteral("site.name") : QStringLiteral("apppool.name");
    return QStringLiteral("& \"$env:windir\\system32\\inetsrv\\appcmd.exe\" ") + verb + u' ' + objectKind +
           QStringLiteral(" '/") + selector + u':' + PowerShell::EscapeSingleQuoted(name) + u'\'';
}

QCoro::Task<Monitoring::EndpointPollResult<Sites>> IisSshService::GetSitesAsync(Endpoints::EndpointConfig endpoint,
                                                                                Async::CancellationToken token)
{
    auto result = co_await WindowsListingAsync<Iis::IisOutputParser>(std::move(endpoint), ListCommand(),
                                                                     IisDemoData::Sites, std::move(token));
    // The script's own marker, not the host's words.
    if (!result.Outcome && result.Outcome.error().Kind == FailureKind::HostError &&
        result.Outcome.error().Message.trimmed() == QLatin1String(NotInstalledMarker)) {
        result = Monitoring::EndpointPollResult<Sites>::Failed(result.Endpoint, result.PolledAt,
                                                               Failure(FailureKind::HostError, NotInstalledMessage(),
                                                                       UserText::Of("iis.notInstalled"),
                                                                       result.Outcome.error().Stage));
    }
    co_return result;
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::StartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                                   QString siteName,
                                                                                   Async::CancellationToken token)
{
    return RunAsync(std::move(endpoint), {AppCmd(StartVerb, SiteKind, siteName)}, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::StopSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                                  QString siteName,
                                                                                  Async::CancellationToken token)
{
    return RunAsync(std::move(endpoint), {AppCmd(StopVerb, SiteKind, siteName)}, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::RestartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                                     QString siteName,
                                                                                     Async::CancellationToken token)
{
    // Stopping a stopped site fails; only the start decides the outcome.
    return RunAsync(std::move(endpoint), {AppCmd(StopVerb, SiteKind, siteName), AppCmd(StartVerb, SiteKind, siteName)},
                    std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::StartAppPoolAsync(
    Endpoints::EndpointConfig endpoint, QString poolName, Async::CancellationToken token)
{
    return RunAsync(std::move(endpoint), {AppCmd(StartVerb, AppPoolKind, poolName)}, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::StopAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                                     QString poolName,
                                                                                     Async::CancellationToken token)
{
    return RunAsync(std::move(endpoint), {AppCmd(StopVerb, AppPoolKind, poolName)}, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::RestartAppPoolAsync(
    Endpoints::EndpointConfig endpoint, QString poolName, Async::CancellationToken token)
{
    return RunAsync(std::move(endpoint), {AppCmd(RecycleVerb, AppPoolKind, poolName)}, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> IisSshService::RunAsync(Endpoints::EndpointConfig endpoint,
                                                                             QStringList invocations,
                                                                             Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), QString());
    }
    // appcmd's own status, and its text (written in the console's code page)
    // as UTF-8; a host where appcmd cannot be run at all fails.
    QString command = PowerShell::EncodedCommand(PowerShell::NativeToolsScript(invocations));
    Ssh::SshEndpointOperations::Work<QString> work =
        [command = std::move(command)](Ssh::SshClient& client,
                                       Async::CancellationToken workToken) -> QCoro::Task<QString> {
        const Ssh::SshCommandResult result =
            co_await Ssh::SshEndpointOperations::ExecuteAsync(client, command, std::move(workToken));
        if (result.ExitStatus == 0) {
            co_return QString::fromUtf8(result.StandardOutput);
        }
        // appcmd's own words stand as they are; a bare exit status is ours.
        if (QString::fromUtf8(result.StandardError).trimmed().isEmpty() &&
            !QString::fromUtf8(result.StandardOutput).trimmed().isEmpty()) {
            throw Ssh::SshError(FailureKind::HostError, ActionFailureMessage(result));
        }
        throw SshEndpointOperations::CommandFailure(result);
    };
    // A restart is a stop and a start in one script: left halfway, the site
    // would stay stopped, so the script runs to its end once sent.
    co_return co_await RunActionAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
}

QString IisSshService::ActionFailureMessage(const Ssh::SshCommandResult& result)
{
    // appcmd gives its reason on standard output ("ERROR ( message:... )").
    if (QString::fromUtf8(result.StandardError).trimmed().isEmpty()) {
        const QString reason = QString::fromUtf8(result.StandardOutput).trimmed();
        if (!reason.isEmpty()) {
            return reason.size() <= MaxReasonLength ? reason : reason.left(MaxReasonLength) + QChar(0x2026);
        }
    }
    return Ssh::SshEndpointOperations::CommandFailureMessage(result);
}

} // namespace Tollgard::Core::Iis
