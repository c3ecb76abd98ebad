#pragma once

#include "core/mssql/MssqlDatabaseSummary.h"
#include "core/ssh/SshServiceBase.h"

#include <QList>

namespace Tollgard::Core::Mssql {

// The databases of the SQL Server on a Windows host, through PowerShell over SSH.
class IMssqlSshService {
public:
    virtual ~IMssqlSshService() = default;

    virtual QCoro::Task<Monitoring::EndpointPollResult<QList<Mssql::MssqlDatabaseSummary>>> GetDatabasesAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
};

class MssqlSshService final : public IMssqlSshService, private Ssh::SshServiceBase {
public:
    explicit MssqlSshService(Ssh::ISshConnector& connector);

    QCoro::Task<Monitoring::EndpointPollResult<QList<Mssql::MssqlDatabaseSummary>>> GetDatabasesAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;

    // The command line of the listing script.
    static QString ListCommand();
};

} // namespace Tollgard::Core::Mssql
