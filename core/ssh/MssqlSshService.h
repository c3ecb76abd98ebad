#pragma once

#include "core/mssql/MssqlDatabaseSummary.h"
#include "core/ssh/WorkloadSshService.h"

#include <QList>

namespace Tollgard::Core::Ssh {

// The databases of the SQL Server on a Windows host, through PowerShell over SSH.
class IMssqlSshService {
public:
    virtual ~IMssqlSshService() = default;

    virtual QCoro::Task<Monitoring::EndpointPollResult<QList<Mssql::MssqlDatabaseSummary>>>
    GetDatabasesAsync(Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
};

class MssqlSshService final : public IMssqlSshService, private WorkloadSshService {
public:
    MssqlSshService(Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
                    DynDns::INoIpUpdateCoordinator& dynamicDns);

    QCoro::Task<Monitoring::EndpointPollResult<QList<Mssql::MssqlDatabaseSummary>>>
    GetDatabasesAsync(Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;

    // The command line of the listing script.
    static QString ListCommand();
};

} // namespace Tollgard::Core::Ssh
