#include "core/iis/IisSshService.h"

#include "tests/support/PowerShellLiteral.h"
#include "tests/support/WindowsWorkloadTestBed.h"
#include "tests/support/PollFailure.h"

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
        // Neither the module nor appcmd.exe: the script's own reason.
        {"IIS missing",
         {"", QByteArray(IisSshService::NotInstalledMarker) + "\n", 1},
         {},
         "IIS is not installed on this host: it has neither the WebAdministration module nor appcmd.exe."},
        {"blank output of a clean run", {"\r\n"}, {}, ReaderError},
        {"lines before the object",
         {"WARNING: the module loaded slowly\r\n" + ScriptedTool::Fixture("iis/sites.json")},
         2,
         {}},
    };
    for (const ListingCase& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        ExpectListing(c, Wait(Iis.GetSitesAsync(Endpoint, Async::CancellationToken::None())));
    }
    // The module where it is installed; appcmd's XML where it is not.
    const QString script = LastScript();
    const qsizetype module = script.indexOf("if($m){$s=@(Get-Website");
    const qsizetype appcmd = script.indexOf("}else{$a=\"$env:windir\\system32\\inetsrv\\appcmd.exe\"");
    EXPECT_TRUE(module > 0 && appcmd > module) << script.toStdString();
    EXPECT_TRUE(script.contains("[xml](& $a list site /config /xml|Out-String)"));
    EXPECT_TRUE(script.contains("[xml](& $a list apppool /xml|Out-String)"));

    Tool->SetDefaultAnswer({ScriptedTool::Fixture("iis/sites.json")});
    const auto result = Wait(Iis.GetSitesAsync(Endpoint, Async::CancellationToken::None()));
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
        QStringList Calls;
    } actions[] = {
        {&IisSshService::StartSiteAsync, {tool + "start site '/site.name:" + escaped + "'"}},
        {&IisSshService::StopSiteAsync, {tool + "stop site '/site.name:" + escaped + "'"}},
        {&IisSshService::RestartSiteAsync,
         {tool + "stop site '/site.name:" + escaped + "'", tool + "start site '/site.name:" + escaped + "'"}},
        {&IisSshService::StartAppPoolAsync, {tool + "start apppool '/apppool.name:" + escaped + "'"}},
        {&IisSshService::StopAppPoolAsync, {tool + "stop apppool '/apppool.name:" + escaped + "'"}},
        {&IisSshService::RestartAppPoolAsync, {tool + "recycle apppool '/apppool.name:" + escaped + "'"}},
    };
    Tool->SetDefaultAnswer({"SITE object \"x\" changed\r\n"});

    for (const auto& action : actions) {
        const auto result = Wait((Iis.*action.Run)(Endpoint, name, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Reachable);
        EXPECT_EQ(result.Data, "SITE object \"x\" changed\r\n");
        // appcmd runs inside PowerShell, which passes its text on as UTF-8
        // and its status on (a tool that never ran, on a host without IIS,
        // leaves the preset failure).
        EXPECT_EQ(LastScript(), PowerShell::NativeToolsScript(action.Calls));

        const auto demo = Wait((Iis.*action.Run)(DemoEndpoint(), name, Async::CancellationToken::None()));
        EXPECT_EQ(demo.State, ConnectivityState::Reachable);
        EXPECT_EQ(demo.Data, QString());
    }

    // PowerShell reads the selector back as one literal holding the whole name.
    Wait(Iis.StopSiteAsync(Endpoint, name, Async::CancellationToken::None()));
    const QString script = LastScript();
    qsizetype end = 0;
    EXPECT_EQ(ReadSingleQuotedLiteral(script, script.indexOf("'/site.name:") + 1, end), "/site.name:" + name);
    EXPECT_TRUE(script.mid(end).startsWith(" 2>&1}catch{$_})"));

    // The fixed pieces around verb, kind, selector and name.
    EXPECT_EQ(IisSshService::AppCmd("v", "k", "n").size(), 50 + 1 + 1 + QStringLiteral("apppool.name").size() + 1);

    // appcmd reports its errors on standard output: that text is the reason.
    Tool->SetDefaultAnswer({"ERROR ( message:Cannot find SITE object with identifier \"x\". )\r\n", "", 1168});
    const auto failed = Wait(Iis.StartSiteAsync(Endpoint, "x", Async::CancellationToken::None()));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(failed), "ERROR ( message:Cannot find SITE object with identifier \"x\". )");

    // Long text is cut; without any text the status is all there is.
    Tool->SetDefaultAnswer({QByteArray(2000, 'e'), "", 5});
    const auto longFailure = Wait(Iis.StartSiteAsync(Endpoint, "x", Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollMessage(longFailure), QString(IisSshService::MaxReasonLength, u'e') + QChar(0x2026));
    Tool->SetDefaultAnswer({" \r\n", "", 5});
    const auto silent = Wait(Iis.StartSiteAsync(Endpoint, "x", Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollMessage(silent), SshEndpointOperations::CommandFailureMessage({{}, {}, 5}));
}
