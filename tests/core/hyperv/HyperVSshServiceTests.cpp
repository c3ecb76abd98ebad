#include "core/hyperv/HyperVSshService.h"

#include "tests/support/PowerShellLiteral.h"
#include "tests/support/WindowsWorkloadTestBed.h"
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Core::HyperV;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;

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
        // An account without the right sees no machine; the script says so.
        {"no right to manage Hyper-V",
         {"", QByteArray(HyperVSshService::MissingRightMarker) + "\r\n", 1},
         {},
         "hyperv.missingRight"},
        // A German host's error, written as UTF-8 by the script.
        {"German error text",
         {"", "Der Begriff \"Get-VM\" wurde nicht erkannt: B\xC3\xBCro\n", 1},
         {},
         QString::fromUtf8("Der Begriff \"Get-VM\" wurde nicht erkannt: B\u00FCro")},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(HyperV.GetVmsAsync(Endpoint, Tollgard::Core::Async::CancellationToken::None())));
    }
    const QString script = LastScript();
    EXPECT_TRUE(script.contains("Get-VM"));
    // Only an empty list makes the script look at the account's rights:
    // administrators or Hyper-V Administrators (S-1-5-32-578).
    EXPECT_TRUE(script.contains("if(!$v){$p=[Security.Principal.WindowsPrincipal]"));
    EXPECT_TRUE(script.contains("IsInRole([Security.Principal.SecurityIdentifier]'S-1-5-32-578')"));
    EXPECT_TRUE(script.contains("throw " +
                                PowerShell::QuoteLiteral(QString::fromLatin1(HyperVSshService::MissingRightMarker))));
    Tool->SetDefaultAnswer({"", QByteArray(HyperVSshService::MissingRightMarker) + "\r\n", 1});
    const auto refused = Wait(HyperV.GetVmsAsync(Endpoint, Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollKind(refused), FailureKind::AccessDenied);
    EXPECT_EQ(Tollgard::Tests::PollStatement(refused), UserText::Of("hyperv.missingRight"));
    EXPECT_TRUE(script.endsWith("}catch{E $_.Exception.Message;exit 1}"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("hyperv/array-with-warnings.txt")});
    const auto result = Wait(HyperV.GetVmsAsync(Endpoint, Tollgard::Core::Async::CancellationToken::None()));
    ASSERT_EQ(result.Data.size(), 2);
    EXPECT_EQ(result.Data[1], (HyperV::HyperVVmSummary{QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928"),
                                                       QStringLiteral("Build Agent ’Nightly’"), "Saved", 0, 0, 0}));
}

TEST_F(WindowsWorkloadTest, HyperVActionPicksTheMachineByItsId)
{
    const QUuid id = QUuid::fromString(QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928"));
    Tool->SetDefaultAnswer({"done\r\n"});

    for (const auto action : {HyperV::HyperVVmAction::Start, HyperV::HyperVVmAction::Shutdown,
                              HyperV::HyperVVmAction::Stop, HyperV::HyperVVmAction::Reboot}) {
        const auto result =
            Wait(HyperV.PerformVmActionAsync(Endpoint, id, action, Tollgard::Core::Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Reachable);
        EXPECT_EQ(result.Data, HyperV::HyperVActionOutcome::Done);
        EXPECT_EQ(LastScript(), HyperV::HyperVCommands::ActionScript(id, action));
        EXPECT_TRUE(LastScript().contains(QStringLiteral("$m=(V '7c6b5a49-3827-4160-9f8e-7d6c5b4a3928')")));
    }

    // A guest that took no orderly restart was reset, and the answer says so;
    // the marker means that only for a reboot.
    Tool->SetDefaultAnswer({"reset\r\n"});
    const auto reset = Wait(HyperV.PerformVmActionAsync(Endpoint, id, HyperV::HyperVVmAction::Reboot,
                                                        Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_EQ(reset.State, ConnectivityState::Reachable);
    EXPECT_EQ(reset.Data, HyperV::HyperVActionOutcome::HardReset);
    EXPECT_EQ(Wait(HyperV.PerformVmActionAsync(Endpoint, id, HyperV::HyperVVmAction::Start,
                                               Tollgard::Core::Async::CancellationToken::None()))
                  .Data,
              HyperV::HyperVActionOutcome::Done);

    // A machine that is gone fails the action, by the script's marker.
    EXPECT_TRUE(LastScript().contains(QStringLiteral("throw '%1'").arg(HyperV::HyperVCommands::NoSuchVmMarker)));
    Tool->SetDefaultAnswer({"", QByteArray(HyperV::HyperVCommands::NoSuchVmMarker) + "\r\n", 1});
    const auto failed = Wait(HyperV.PerformVmActionAsync(Endpoint, id, HyperV::HyperVVmAction::Start,
                                                         Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollKind(failed), FailureKind::NotFound);
    EXPECT_EQ(Tollgard::Tests::PollStatement(failed), UserText::Of("hyperv.notListed"));
    EXPECT_EQ(Tollgard::Tests::PollMessage(failed),
              QStringLiteral("No virtual machine has the id %1.").arg(id.toString(QUuid::WithoutBraces)));
}

TEST_F(WindowsWorkloadTest, HyperVActionOutsideTheEnumerationIsRaisedBeforeConnecting)
{
    const auto undefined = static_cast<HyperV::HyperVVmAction>(7);

    EXPECT_THROW(Wait(HyperV.PerformVmActionAsync(Endpoint, QUuid::createUuid(), undefined,
                                                  Tollgard::Core::Async::CancellationToken::None())),
                 ArgumentOutOfRangeError);
    EXPECT_EQ(Bed.BeforeConnect.Checks, 0);
    EXPECT_TRUE(Tool->Calls().isEmpty());

    const auto demo = Wait(HyperV.PerformVmActionAsync(DemoEndpoint(), QUuid::createUuid(), undefined,
                                                       Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_EQ(demo.State, ConnectivityState::Reachable);
    EXPECT_EQ(demo.Data, HyperV::HyperVActionOutcome::Done);
}

TEST_F(WindowsWorkloadTest, DemonstrationEndpointsAreAnsweredWithoutConnecting)
{
    const auto endpoint = DemoEndpoint();

    const auto vms = Wait(HyperV.GetVmsAsync(endpoint, Tollgard::Core::Async::CancellationToken::None()));
    const auto databases = Wait(Mssql.GetDatabasesAsync(endpoint, Tollgard::Core::Async::CancellationToken::None()));
    const auto sites = Wait(Iis.GetSitesAsync(endpoint, Tollgard::Core::Async::CancellationToken::None()));
    const auto action = Wait(HyperV.PerformVmActionAsync(endpoint, QUuid::createUuid(), HyperV::HyperVVmAction::Stop,
                                                         Tollgard::Core::Async::CancellationToken::None()));

    EXPECT_EQ(vms.Data.size(), 3);
    EXPECT_EQ(databases.Data.size(), 3);
    EXPECT_EQ(sites.Data.size(), 2);
    EXPECT_EQ(action.Data, HyperV::HyperVActionOutcome::Done);
    EXPECT_FALSE(vms.Latency || databases.Latency || sites.Latency || action.Latency);
    EXPECT_EQ(vms.State, ConnectivityState::Reachable);
    EXPECT_EQ(databases.State, ConnectivityState::Reachable);
    EXPECT_EQ(sites.State, ConnectivityState::Reachable);
    EXPECT_EQ(Bed.BeforeConnect.Checks, 0);
    EXPECT_TRUE(Tool->Calls().isEmpty());
}

TEST(WindowsWorkloadCommandsTest, ListingCommandLinesFitTheWindowsCommandLine)
{
    for (const QString& command :
         {HyperVSshService::ListCommand(), Mssql::MssqlSshService::ListCommand(), Iis::IisSshService::ListCommand()}) {
        EXPECT_LT(command.size(), PowerShell::MaxCommandLineLength);
        EXPECT_TRUE(PowerShell::DecodeEncodedCommand(command));
    }
}
