#include "core/mssql/MssqlSshService.h"

#include "tests/support/PowerShellLiteral.h"
#include "tests/support/WindowsWorkloadTestBed.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Core::Mssql;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;

TEST_F(WindowsWorkloadTest, SqlServerListingShapesAndFailures)
{
    const ListingCase cases[] = {
        {"array with text around it",
         {"Changed database context to 'master'.\r\n" + ScriptedTool::Fixture("mssql/databases.json") + "\r\n"},
         3,
         {}},
        {"no database", {"[]"}, 0, {}},
        // The script names each instance tried with its own error, the one
        // whose server answered first.
        {"login refused on the default instance",
         {"",
          "localhost: Login failed for user 'HOST\\tgtest'.\n.\\SQLEXPRESS: A network-related or "
          "instance-specific error occurred while establishing a connection to SQL Server.\n",
          1},
         {},
         "localhost: Login failed for user 'HOST\\tgtest'.\n.\\SQLEXPRESS: A network-related"},
        {"object without brackets and an error",
         {R"({"DatabaseName":"master"})", "", 1},
         {},
         SshEndpointOperations::CommandFailureMessage({{}, {}, 1})},
        {"size as a string", {R"([{"DatabaseName":"master","SizeMb":"6.5"}])"}, {}, "The JSON"},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(Mssql.GetDatabasesAsync(Endpoint, Tollgard::Core::Async::CancellationToken::None())));
    }
    const QString script = LastScript();
    EXPECT_TRUE(script.contains("sys.databases"));
    // The named instances the host lists in its registry (64- and 32-bit),
    // the default one first; the usual two only when it lists none.
    EXPECT_TRUE(script.contains("foreach($k in 'SOFTWARE','SOFTWARE\\WOW6432Node')"));
    EXPECT_TRUE(script.contains("\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL"));
    EXPECT_TRUE(script.contains("if(!$s){$s='localhost','.\\SQLEXPRESS'}"));
    EXPECT_TRUE(script.contains("throw (($f|sort N,I|%{$_.T}) -join [char]10)"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("mssql/databases.json")});
    const auto result = Wait(Mssql.GetDatabasesAsync(Endpoint, Tollgard::Core::Async::CancellationToken::None()));
    ASSERT_EQ(result.Data.size(), 3);
    EXPECT_EQ(result.Data[1], (Mssql::MssqlDatabaseSummary{"Sales DB", "ONLINE", 1536.25}));
}
