#include "core/hyperv/HyperVCommands.h"

#include "core/common/Errors.h"
#include "core/ssh/PowerShell.h"
#include "tests/support/PowerShellLiteral.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::HyperV;
using Tollgard::Tests::ReadSingleQuotedLiteral;

namespace {

struct Split {
    QString Before;
    QString Name;
    QString After;
};

// Cuts a script at the single-quoted literal that opens right after `marker`.
Split SplitAtLiteral(const QString& script, const QString& marker)
{
    const qsizetype open = script.indexOf(marker);
    EXPECT_GE(open, 0) << script.toStdString();
    const qsizetype start = open + marker.size();
    qsizetype end = 0;
    const auto name = ReadSingleQuotedLiteral(script, start, end);
    EXPECT_TRUE(name) << script.toStdString();
    return {script.left(start), name.value_or(QString()), script.mid(end)};
}

QString Decode(const QString& line)
{
    const auto script = Ssh::PowerShell::DecodeEncodedCommand(line);
    EXPECT_TRUE(script) << line.toStdString();
    return script.value_or(QString());
}

const QString HostileNames[] = {QString::fromUtf8("x\u2019;Remove-Item C:\\t;\u2019"), QStringLiteral("a&calc"),
                                QStringLiteral("it's"), QStringLiteral("web*"), QString::fromUtf8("Ümlaut-vm")};

} // namespace

TEST(HyperVCommandsTest, EveryActionKeepsAHostileNameOneInertLiteral)
{
    for (int a = 0; a <= 3; ++a) {
        const auto action = static_cast<HyperVVmAction>(a);
        const Split reference = SplitAtLiteral(HyperVCommands::ActionScript(QStringLiteral("vm"), action), "(V '");
        for (const auto& name : HostileNames) {
            const Split parts = SplitAtLiteral(Decode(HyperVCommands::ActionCommand(name, action)), "(V '");
            EXPECT_EQ(parts.Name, name) << a;
            EXPECT_EQ(parts.Before, reference.Before) << a;
            EXPECT_EQ(parts.After, reference.After) << a;
        }
    }
}

TEST(HyperVCommandsTest, ActionsShareTheirStopPrefixAndShutdownSuffix)
{
    const auto split = [](HyperVVmAction action) {
        return SplitAtLiteral(HyperVCommands::ActionScript(QStringLiteral("vm"), action), "(V '");
    };
    const Split start = split(HyperVVmAction::Start);
    const Split shutdown = split(HyperVVmAction::Shutdown);
    const Split stop = split(HyperVVmAction::Stop);
    const Split reboot = split(HyperVVmAction::Reboot);
    EXPECT_EQ(shutdown.Before, stop.Before);
    EXPECT_NE(shutdown.After, stop.After);
    EXPECT_NE(shutdown.Before, reboot.Before);
    EXPECT_NE(start.Before, shutdown.Before);
    EXPECT_TRUE(start.Before.contains(QStringLiteral("Start-VM")));
    EXPECT_TRUE(stop.After.contains(QStringLiteral("-TurnOff")));

    // A reboot goes through the guest: the shutdown action's stop and a
    // start; the reset, which loses what the guest had not written, comes
    // last and says so. Restart-VM has no -Type in its documented syntax.
    const QString& steps = reboot.After;
    const qsizetype orderlyStop = steps.indexOf(QStringLiteral("Stop-VM -VM $m -Force;"));
    const qsizetype startAgain = steps.indexOf(QStringLiteral("Start-VM -VM $m"));
    const qsizetype reset = steps.indexOf(QStringLiteral("Restart-VM -VM $m -Force;"));
    EXPECT_TRUE(orderlyStop > 0 && orderlyStop < startAgain && startAgain < reset) << steps.toStdString();
    EXPECT_FALSE(steps.contains(QStringLiteral("-Type")));
    EXPECT_FALSE(steps.contains(QStringLiteral("-TurnOff")));
    EXPECT_TRUE(steps.contains(QStringLiteral("W 'reset'")));
    // Errors leave as UTF-8 through E, not through the console's code page.
    EXPECT_TRUE(steps.endsWith(QStringLiteral("}catch{E $_.Exception.Message;exit 1}")));
}

TEST(HyperVCommandsTest, UnknownActionIsRefused)
{
    EXPECT_THROW(HyperVCommands::ActionScript(QStringLiteral("vm"), static_cast<HyperVVmAction>(4)),
                 ArgumentOutOfRangeError);
    EXPECT_THROW(HyperVCommands::ActionCommand(QStringLiteral("vm"), static_cast<HyperVVmAction>(-1)),
                 ArgumentOutOfRangeError);
}

TEST(HyperVCommandsTest, GuestShutdownStopsEveryRunningMachineAtOnceWithinTheBound)
{
    const QString script = Decode(HyperVCommands::ShutdownRunningVmsCommand(std::chrono::seconds(90)));
    EXPECT_TRUE(script.contains(QStringLiteral("Get-VM|?{$_.State -eq 'Running'}|%{Stop-VM -VM $_ -Force -AsJob}")));
    EXPECT_TRUE(script.contains(QStringLiteral("Wait-Job -Job $j -Timeout 90")));
}

TEST(HyperVCommandsTest, CommandsFitCmdExeLineLimit)
{
    const QString longName(100, QLatin1Char('\''));
    for (int a = 0; a <= 3; ++a) {
        EXPECT_LT(HyperVCommands::ActionCommand(longName, static_cast<HyperVVmAction>(a)).size(),
                  Ssh::PowerShell::MaxCommandLineLength);
    }
    EXPECT_LT(HyperVCommands::RunningVmListCommand().size(), Ssh::PowerShell::MaxCommandLineLength);
    EXPECT_TRUE(Decode(HyperVCommands::RunningVmListCommand()).contains(QStringLiteral("Get-VM")));
}
