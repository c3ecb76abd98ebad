#include "core/ssh/HyperVSshService.h"
#include "core/ssh/IisSshService.h"
#include "core/ssh/MssqlSshService.h"
#include "core/ssh/PowerShell.h"

#include "tests/core/ssh/WorkloadTestBed.h"
#include "tests/support/PowerShellLiteral.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;

namespace {

// Windows hosts get every script as powershell -EncodedCommand; the fake
// `powershell` records the arguments, so the script can be decoded back.
class WindowsWorkloadTest : public WorkloadServiceTest {
protected:
    void SetUp() override { InstallTool(QStringLiteral("powershell")); }

    QString LastScript() const
    {
        const auto calls = Tool->Calls();
        if (calls.isEmpty()) {
            ADD_FAILURE() << "powershell was not called";
            return {};
        }
        const QStringList& arguments = calls.last();
        EXPECT_EQ(arguments.mid(0, 3), (QStringList{"-NoProfile", "-NonInteractive", "-EncodedCommand"}));
        EXPECT_EQ(arguments.size(), 4);
        const auto script = PowerShell::DecodeEncodedCommand(QStringLiteral("powershell ") + arguments.join(u' '));
        EXPECT_TRUE(script);
        return script.value_or(QString());
    }

    HyperVSshService HyperV{Bed.Credentials, Bed.HostKeys, Bed.DynamicDns};
    MssqlSshService Mssql{Bed.Credentials, Bed.HostKeys, Bed.DynamicDns};
    IisSshService Iis{Bed.Credentials, Bed.HostKeys, Bed.DynamicDns};
};

struct ListingCase {
    const char* Name;
    ScriptedTool::Answer Answer;
    // Absent: the listing must fail; its message starts with ExpectedMessage.
    std::optional<qsizetype> ExpectedCount;
    QString ExpectedMessage;
};

template<typename Result>
void ExpectListing(const ListingCase& c, const Result& result)
{
    if (c.ExpectedCount) {
        EXPECT_EQ(result.State, ConnectivityState::Reachable)
            << c.Name << ": " << result.ErrorMessage.value_or("").toStdString();
        EXPECT_EQ(result.Data.size(), *c.ExpectedCount) << c.Name;
    } else {
        EXPECT_EQ(result.State, ConnectivityState::Unreachable) << c.Name;
        EXPECT_TRUE(result.Data.isEmpty()) << c.Name;
        EXPECT_TRUE(result.ErrorMessage.value_or("").startsWith(c.ExpectedMessage))
            << c.Name << ": " << result.ErrorMessage.value_or("").toStdString();
    }
}

const QString ReaderError = QStringLiteral("The JSON text is malformed");

} // namespace

TEST_F(WindowsWorkloadTest, HyperVListingShapesAndFailures)
{
    const QByteArray notRecognised =
        "Get-VM : The term 'Get-VM' is not recognized as the name of a cmdlet, function, script file, or operable "
        "program.\r\n";
    const ListingCase cases[] = {
        {"array with warnings around it", {ScriptedTool::Fixture("hyperv/array-with-warnings.txt")}, 2, {}},
        {"single object with warnings around it", {ScriptedTool::Fixture("hyperv/object-with-warnings.txt")}, 1, {}},
        {"partial list of a failing script", {ScriptedTool::Fixture("hyperv/array-with-warnings.txt"), "", 1}, 2, {}},
        {"empty output of a clean run", {}, 0, {}},
        {"empty array with a warning on standard error", {"[]", "WARNING: slow\r\n"}, 0, {}},
        {"failing script without JSON", {"", notRecognised, 1}, {}, QString::fromUtf8(notRecognised).trimmed()},
        {"error text alone, exit status 0", {"", "Access is denied.\r\n"}, {}, "Access is denied."},
        {"empty array, exit status 1", {"[]", "", 1}, {}, SshEndpointOperations::CommandFailureMessage({{}, {}, 1})},
        {"state written as a number", {ScriptedTool::Fixture("hyperv/state-as-number.txt")}, {}, "The JSON"},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(HyperV.GetVmsAsync(Endpoint, {})));
    }
    EXPECT_TRUE(LastScript().contains("Get-VM"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("hyperv/array-with-warnings.txt")});
    const auto result = Wait(HyperV.GetVmsAsync(Endpoint, {}));
    ASSERT_EQ(result.Data.size(), 2);
    EXPECT_EQ(result.Data[1], (HyperV::HyperVVmSummary{QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928"),
                                                       QStringLiteral("Build Agent ’Nightly’"), "Saved", 0, 0, 0}));
}

TEST_F(WindowsWorkloadTest, HyperVActionSendsTheNameAsOneInertLiteral)
{
    const QString name = QStringLiteral("Bob's ‘lab’ VM; Stop-Computer $(x)");
    Tool->SetDefaultAnswer({"done\r\n"});

    for (const auto action : {HyperV::HyperVVmAction::Start, HyperV::HyperVVmAction::Shutdown,
                              HyperV::HyperVVmAction::Stop, HyperV::HyperVVmAction::Reboot}) {
        const auto result = Wait(HyperV.PerformVmActionAsync(Endpoint, name, action, {}));
        EXPECT_EQ(result.State, ConnectivityState::Reachable);
        EXPECT_EQ(result.Data, "done\r\n");
        EXPECT_EQ(LastScript(), HyperV::HyperVCommands::ActionScript(name, action));
    }
    EXPECT_TRUE(LastScript().contains(QStringLiteral("'Bob''s ‘‘lab’’ VM; Stop-Computer $(x)'")));

    Tool->SetDefaultAnswer({"", "No virtual machine is named 'x'.\r\n", 1});
    const auto failed = Wait(HyperV.PerformVmActionAsync(Endpoint, "x", HyperV::HyperVVmAction::Start, {}));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(failed.ErrorMessage, "No virtual machine is named 'x'.");
}

TEST_F(WindowsWorkloadTest, HyperVActionOutsideTheEnumerationIsRaisedBeforeConnecting)
{
    const auto undefined = static_cast<HyperV::HyperVVmAction>(7);

    EXPECT_THROW(Wait(HyperV.PerformVmActionAsync(Endpoint, "dc01", undefined, {})), ArgumentOutOfRangeError);
    EXPECT_EQ(Bed.DynamicDns.Checks, 0);
    EXPECT_TRUE(Tool->Calls().isEmpty());

    const auto demo = Wait(HyperV.PerformVmActionAsync(DemoEndpoint(), "dc01", undefined, {}));
    EXPECT_EQ(demo.State, ConnectivityState::Reachable);
    EXPECT_EQ(demo.Data, QString());
}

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

TEST_F(WindowsWorkloadTest, IisListingShapesAndFailures)
{
    const ListingCase cases[] = {
        {"sites and pools", {ScriptedTool::Fixture("iis/sites.json")}, 2, {}},
        {"null", {"null"}, 0, {}},
        {"module missing",
         {"", "Import-Module : The specified module 'WebAdministration' was not loaded.\r\n", 1},
         {},
         "Import-Module : The specified module"},
        {"blank output of a clean run", {"\r\n"}, {}, ReaderError},
        {"warning before the object", {"WARNING: x\r\n" + ScriptedTool::Fixture("iis/sites.json")}, {}, ReaderError},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(Iis.GetSitesAsync(Endpoint, {})));
    }
    EXPECT_TRUE(LastScript().contains("Get-Website"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("iis/sites.json")});
    const auto result = Wait(Iis.GetSitesAsync(Endpoint, {}));
    ASSERT_EQ(result.Data.size(), 2);
    EXPECT_EQ(result.Data[1], (Iis::IisSiteSummary{"intranet", "Stopped", "D:\\sites\\intranet",
                                                   "http *:8080:intranet.example.com", "Intranet", "Stopped"}));
}

TEST_F(WindowsWorkloadTest, IisActionsCallAppcmdWithTheNameAsOneLiteral)
{
    using Operation = QCoro::Task<Monitoring::EndpointPollResult<QString>> (IisSshService::*)(
        Endpoints::EndpointConfig, QString, Async::CancellationToken);
    const QString name = QStringLiteral("Bob's ‘Site’ & co");
    const QString escaped = QStringLiteral("Bob''s ‘‘Site’’ & co");
    const QString tool = QStringLiteral("& \"$env:windir\\system32\\inetsrv\\appcmd.exe\" ");
    const struct {
        Operation Run;
        QString Statements;
    } actions[] = {
        {&IisSshService::StartSiteAsync, tool + "start site '/site.name:" + escaped + "'"},
        {&IisSshService::StopSiteAsync, tool + "stop site '/site.name:" + escaped + "'"},
        {&IisSshService::RestartSiteAsync,
         tool + "stop site '/site.name:" + escaped + "';" + tool + "start site '/site.name:" + escaped + "'"},
        {&IisSshService::StartAppPoolAsync, tool + "start apppool '/apppool.name:" + escaped + "'"},
        {&IisSshService::StopAppPoolAsync, tool + "stop apppool '/apppool.name:" + escaped + "'"},
        {&IisSshService::RestartAppPoolAsync, tool + "recycle apppool '/apppool.name:" + escaped + "'"},
    };
    Tool->SetDefaultAnswer({"SITE object \"x\" changed\r\n"});

    for (const auto& action : actions) {
        const auto result = Wait((Iis.*action.Run)(Endpoint, name, {}));
        EXPECT_EQ(result.State, ConnectivityState::Reachable);
        EXPECT_EQ(result.Data, "SITE object \"x\" changed\r\n");
        // The status is preset to a failure, so a tool that never ran (no IIS)
        // cannot leave "exit" with an unset status, which PowerShell reports as 0.
        EXPECT_EQ(LastScript(), QLatin1StringView(PowerShell::QuietPreamble) + "$LASTEXITCODE=1;" + action.Statements
                                    + ";exit $LASTEXITCODE");

        const auto demo = Wait((Iis.*action.Run)(DemoEndpoint(), name, {}));
        EXPECT_EQ(demo.State, ConnectivityState::Reachable);
        EXPECT_EQ(demo.Data, QString());
    }

    // PowerShell reads the selector back as one literal holding the whole name.
    Wait(Iis.StopSiteAsync(Endpoint, name, {}));
    const QString script = LastScript();
    qsizetype end = 0;
    EXPECT_EQ(ReadSingleQuotedLiteral(script, script.indexOf("'/site.name:") + 1, end), "/site.name:" + name);
    EXPECT_EQ(script.mid(end), ";exit $LASTEXITCODE");

    // The fixed pieces around verb, kind, selector and name.
    EXPECT_EQ(IisSshService::AppCmd("v", "k", "n").size(), 50 + 1 + 1 + QStringLiteral("apppool.name").size() + 1);

    // appcmd reports its errors on standard output, so only the status is left.
    Tool->SetDefaultAnswer({"ERROR ( message:Cannot find SITE object with identifier \"x\". )\r\n", "", 1168});
    const auto failed = Wait(Iis.StartSiteAsync(Endpoint, "x", {}));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(failed.ErrorMessage, SshEndpointOperations::CommandFailureMessage({{}, {}, 1168 % 256}));
}

TEST_F(WindowsWorkloadTest, DemonstrationEndpointsAreAnsweredWithoutConnecting)
{
    const auto endpoint = DemoEndpoint();

    const auto vms = Wait(HyperV.GetVmsAsync(endpoint, {}));
    const auto databases = Wait(Mssql.GetDatabasesAsync(endpoint, {}));
    const auto sites = Wait(Iis.GetSitesAsync(endpoint, {}));
    const auto action = Wait(HyperV.PerformVmActionAsync(endpoint, "x", HyperV::HyperVVmAction::Stop, {}));

    EXPECT_EQ(vms.Data.size(), 3);
    EXPECT_EQ(databases.Data.size(), 3);
    EXPECT_EQ(sites.Data.size(), 2);
    EXPECT_EQ(action.Data, QString());
    EXPECT_FALSE(vms.Latency || databases.Latency || sites.Latency || action.Latency);
    EXPECT_EQ(vms.State, ConnectivityState::Reachable);
    EXPECT_EQ(databases.State, ConnectivityState::Reachable);
    EXPECT_EQ(sites.State, ConnectivityState::Reachable);
    EXPECT_EQ(Bed.DynamicDns.Checks, 0);
    EXPECT_TRUE(Tool->Calls().isEmpty());
}

TEST(WindowsWorkloadCommandsTest, ListingCommandLinesFitTheWindowsCommandLine)
{
    for (const QString& command : {HyperVSshService::ListCommand(), MssqlSshService::ListCommand(),
                                   IisSshService::ListCommand()}) {
        EXPECT_LT(command.size(), PowerShell::MaxCommandLineLength);
        EXPECT_TRUE(PowerShell::DecodeEncodedCommand(command));
    }
}
