#pragma once

#include "core/iis/IisSiteSummary.h"
#include "core/ssh/SshServiceBase.h"

#include <QList>
#include <QString>

namespace Tollgard::Core::Iis {

// IIS web sites and application pools of a Windows host, listed through
// PowerShell and acted on through appcmd, over SSH.
class IIisSshService {
public:
    virtual ~IIisSshService() = default;

    virtual QCoro::Task<Monitoring::EndpointPollResult<QList<Iis::IisSiteSummary>>> GetSitesAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                                QString siteName,
                                                                                Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StopSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                               QString siteName,
                                                                               Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                                  QString siteName,
                                                                                  Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StartAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                                   QString poolName,
                                                                                   Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StopAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                                  QString poolName,
                                                                                  Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartAppPoolAsync(
        Endpoints::EndpointConfig endpoint, QString poolName, Async::CancellationToken token) = 0;
};

class IisSshService final : public IIisSshService, private Ssh::SshServiceBase {
public:
    explicit IisSshService(Ssh::ISshConnector& connector);

    QCoro::Task<Monitoring::EndpointPollResult<QList<Iis::IisSiteSummary>>> GetSitesAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                        QString siteName,
                                                                        Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StopSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                       QString siteName,
                                                                       Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartSiteAsync(Endpoints::EndpointConfig endpoint,
                                                                          QString siteName,
                                                                          Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StartAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                           QString poolName,
                                                                           Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StopAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                          QString poolName,
                                                                          Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartAppPoolAsync(Endpoints::EndpointConfig endpoint,
                                                                             QString poolName,
                                                                             Async::CancellationToken token) override;

    // The command line of the listing script.
    static QString ListCommand();
    // What the listing script raises on a host with neither the module nor
    // appcmd.exe; the listing then fails with the sentence that says so.
    static constexpr const char* NotInstalledMarker = "tollgard:no-iis";
    // The same in English, for the logs.
    static QString NotInstalledMessage();

    // One appcmd call as a PowerShell statement: the tool, the verb, the
    // object kind and one single-quoted selector argument holding the name.
    static QString AppCmd(const QString& verb, const QString& objectKind, const QString& name);

    // The reason of a failed action: appcmd's own text (trimmed, at most
    // MaxReasonLength characters) when nothing came on standard error.
    static constexpr qsizetype MaxReasonLength = 500;
    static QString ActionFailureMessage(const Ssh::SshCommandResult& result);

private:
    // The demonstration answer, or the appcmd calls run one after the other
    // on one connection, the last one's exit status the command's.
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RunAsync(Endpoints::EndpointConfig endpoint,
                                                                  QStringList invocations,
                                                                  Async::CancellationToken token);
};

} // namespace Tollgard::Core::Iis
