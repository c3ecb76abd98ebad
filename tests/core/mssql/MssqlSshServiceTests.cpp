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
        {"login refused",
         {"", "Exception calling \"Open\" with \"0\" argument(s): \"Login failed for user 'HOST\\tgtest'.\"\r\n", 1},
         {},
         "Exception calling \"Open\""},
        {"object without brackets and an error",
         {R"({"DatabaseName":"master"})", "", 1},
         {},
         SshEndpointOperations::CommandFailureMessage({{}, {}, 1})},
        {"size as a string", {R"([{"DatabaseName":"master","SizeMb":"6.5"}])"}, {}, "The JSON"},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(Mssql.GetDatabasesAsync(Endpoint, {})));
    }
    EXPECT_TRUE(LastScript().contains("sys.databases"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("mssql/databases.json")});
    const auto result = Wait(Mssql.GetDatabasesAsync(Endpoint, {}));
    ASSERT_EQ(result.Data.size(), 3);
    EXPECT_EQ(result.Data[1], (Mssql::MssqlDatabaseSummary{"Sales DB", "ONLINE", 1536.25}));
}
