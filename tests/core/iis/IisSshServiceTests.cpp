#include "core/iis/IisSshService.h"

#include "tests/support/PowerShellLiteral.h"
#include "tests/support/WindowsWorkloadTestBed.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Core::Iis;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;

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

    // appcmd reports its errors on standard output: that text is the reason.
    Tool->SetDefaultAnswer({"ERROR ( message:Cannot find SITE object with identifier \"x\". )\r\n", "", 1168});
    const auto failed = Wait(Iis.StartSiteAsync(Endpoint, "x", {}));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(failed.ErrorMessage, "ERROR ( message:Cannot find SITE object with identifier \"x\". )");

    // Long text is cut; without any text the status is all there is.
    Tool->SetDefaultAnswer({QByteArray(2000, 'e'), "", 5});
    const auto longFailure = Wait(Iis.StartSiteAsync(Endpoint, "x", {}));
    EXPECT_EQ(longFailure.ErrorMessage, QString(IisSshService::MaxReasonLength, u'e') + QChar(0x2026));
    Tool->SetDefaultAnswer({" \r\n", "", 5});
    const auto silent = Wait(Iis.StartSiteAsync(Endpoint, "x", {}));
    EXPECT_EQ(silent.ErrorMessage, SshEndpointOperations::CommandFailureMessage({{}, {}, 5}));
}
