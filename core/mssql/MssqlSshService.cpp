#include "core/mssql/MssqlSshService.h"

#include "core/mssql/MssqlDemoData.h"
#include "core/mssql/MssqlOutputParser.h"

namespace Tollgard::Core::Mssql {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;

namespace {

using Databases = QList<Mssql::MssqlDatabaseSummary>;

} // namespace

MssqlSshService::MssqlSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}

QString MssqlSshService::ListCommand()
{
    // The instances the host lists in its registry (64- and 32-bit), the
    // default one first; without a list the default instance and the usual
    // Express one. The first that opens with the SSH user's Windows login is
    // read. When none does, each instance tried is named with its own
    // error, those where the server answered (a refused login) before those
    // it could not be reached at. Sizes are 8 KiB pages summed over the
    // database's files. Always an array, also of one database.
    static const QString command = Ssh::WindowsListingCommand(QStringLiteral(
        "$i=@();foreach($k in 'SOFTWARE','SOFTWARE\\WOW6432Node'){try{"
        "$i+=@((Get-Item \"HKLM:\\$k\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL\" -ErrorAction Stop)"
        ".GetValueNames())}catch{}};"
        "$s=@($i|select -Unique|sort {$_ -ne 'MSSQLSERVER'}|%{if($_ -eq 'MSSQLSERVER'){'localhost'}else{\".\\$_\"}});"
        "if(!$s){$s='localhost','.\\SQLEXPRESS'};"
        "$c=$null;$f=@();"
        "foreach($x in $s){try{"
        "$c=New-Object System.Data.SqlClient.SqlConnection "
        "\"Server=$x;Database=master;Integrated Security=True;Connect Timeout=5\";$c.Open();break"
        "}catch{$e=$_.Exception;while($e.InnerException){$e=$e.InnerException};"
        "$n=$e -is [System.Data.SqlClient.SqlException] -and $e.Number -notin -2,-1,2,53,258,1225,10060,10061,11001;"
        "$f+=[pscustomobject]@{N=[int](!$n);I=$f.Count;T=\"${x}: $($e.Message)\"};$c=$null}};"
        "if(!$c){throw (($f|sort N,I|%{$_.T}) -join [char]10)};"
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
    return WindowsListingAsync<Mssql::MssqlOutputParser>(std::move(endpoint), ListCommand(), MssqlDemoData::Databases,
                                                         std::move(token));
}

} // namespace Tollgard::Core::Mssql
