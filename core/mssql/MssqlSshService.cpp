#include "core/mssql/MssqlSshService.h"

#include "core/mssql/MssqlDemoData.h"
#include "core/mssql/MssqlOutputParser.h"

namespace Tollgard::Core::Mssql {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;

namespace {

using Databases = QList<Mssql::MssqlDatabaseSummary>;

} // namespace

MssqlSshService::MssqlSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector)
{
}

QString MssqlSshService::ListCommand()
{
    // The local default instance, else the usual Express instance, with the
    // SSH user's Windows login. Sizes are 8 KiB pages summed over the
    // database's files. Always an array, also of one database.
    static const QString command = Ssh::WindowsListingCommand(QStringLiteral(
        "$c=$null;$e=$null;"
        "foreach($s in 'localhost','.\\SQLEXPRESS'){try{"
        "$c=New-Object System.Data.SqlClient.SqlConnection "
        "\"Server=$s;Database=master;Integrated Security=True;Connect Timeout=5\";$c.Open();break"
        "}catch{$e=$_;$c=$null}};"
        "if(!$c){throw $e};"
        "$q=$c.CreateCommand();"
        "$q.CommandText='SELECT d.name,d.state_desc,"
        "CAST(ISNULL(SUM(CAST(f.size AS bigint)),0)*8/1024.0 AS float) "
        "FROM sys.databases d LEFT JOIN sys.master_files f ON f.database_id=d.database_id "
        "GROUP BY d.database_id,d.name,d.state_desc ORDER BY d.database_id';"
        "$r=$q.ExecuteReader();"
        "$l=@(while($r.Read()){[pscustomobject]@{"
        "DatabaseName=$r.GetString(0);State=$r.GetString(1);SizeMb=$r.GetDouble(2)}});"
        "$c.Close();"
        "W (ConvertTo-Json -InputObject $l -Compress)"));
    return command;
}

QCoro::Task<Monitoring::EndpointPollResult<Databases>> MssqlSshService::GetDatabasesAsync(
    Endpoints::EndpointConfig endpoint, Async::CancellationToken token)
{
    return WindowsListingAsync<Mssql::MssqlOutputParser>(std::move(endpoint), ListCommand(),
                                                         MssqlDemoData::Databases, std::move(token));
}

} // namespace Tollgard::Core::Mssql
