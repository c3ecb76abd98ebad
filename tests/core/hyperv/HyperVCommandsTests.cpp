#include "core/hyperv/HyperVCommands.h"

#include "core/common/Errors.h"
#include "core/ssh/PowerShell.h"
#include "tests/support/PowerShellLiteral.h"

#include <QUuid>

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

const QUuid VmId = QUuid::fromString(QStringLiteral("2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f"));

} // namespace

// Names compare without regard to case and need not be unique, so every
// action picks its machine by id, which matches one machine or none; none
// fails the script instead of doing nothing.
TEST(HyperVCommandsTest, EveryActionPicksItsMachineByIdAlone)
{
    for (int a = 0; a <= 3; ++a) {
        const auto action = static_cast<HyperVVmAction>(a);
        const QString script = Decode(HyperVCommands::ActionCommand(VmId, action));
        EXPECT_EQ(script, HyperVCommands::ActionScript(VmId, action));
        const Split parts = SplitAtLiteral(script, "$m=(V '");
        EXPECT_EQ(parts.Name, QStringLiteral("2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f")) << a;
        EXPECT_TRUE(parts.Before.contains(QStringLiteral("function V($i){$v=@(Get-VM -Id $i);"
                                                         "if($v.Count -ne 1){throw ")))
            << a;
        EXPECT_FALSE(script.contains(QStringLiteral(".Name"))) << a;
        EXPECT_FALSE(script.contains(QStringLiteral("-Name"))) << a;
    }
}

TEST(HyperVCommandsTest, EachActionRunsItsOwnSteps)
{
    const auto after = [](HyperVVmAction action) {
        return SplitAtLiteral(HyperVCommands::ActionScript(VmId, action), "$m=(V '").After;
    };
    EXPECT_TRUE(after(HyperVVmAction::Start).startsWith(QStringLiteral(");Start-VM -VM $m}")));
    EXPECT_TRUE(after(HyperVVmAction::Shutdown).startsWith(QStringLiteral(");Stop-VM -VM $m -Force}")));
    EXPECT_TRUE(after(HyperVVmAction::Stop).startsWith(QStringLiteral(");Stop-VM -VM $m -TurnOff -Confirm:$false}")));

    // A reboot goes through the guest: the shutdown action's stop and a
    // start; the reset, which loses what the guest had not written, comes
    // last and says so. Restart-VM has no -Type in its documented syntax.
    const QString steps = after(HyperVVmAction::Reboot);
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
    EXPECT_THROW(HyperVCommands::ActionScript(VmId, static_cast<HyperVVmAction>(4)), ArgumentOutOfRangeError);
    EXPECT_THROW(HyperVCommands::ActionCommand(VmId, static_cast<HyperVVmAction>(-1)), ArgumentOutOfRangeError);
}

TEST(HyperVCommandsTest, GuestShutdownStopsEveryRunningMachineAtOnceWithinTheBound)
{
    const QString script = Decode(HyperVCommands::ShutdownRunningVmsCommand(std::chrono::seconds(90)));
    EXPECT_TRUE(script.contains(QStringLiteral("Get-VM|?{$_.State -eq 'Running'}|%{Stop-VM -VM $_ -Force -AsJob}")));
    EXPECT_TRUE(script.contains(QStringLiteral("Wait-Job -Job $j -Timeout 90")));
}

TEST(HyperVCommandsTest, CommandsFitCmdExeLineLimit)
{
    for (int a = 0; a <= 3; ++a) {
        EXPECT_LT(HyperVCommands::ActionCommand(VmId, static_cast<HyperVVmAction>(a)).size(),
                  Ssh::PowerShell::MaxCommandLineLength);
    }
    EXPECT_LT(HyperVCommands::RunningVmListCommand().size(), Ssh::PowerShell::MaxCommandLineLength);
    EXPECT_TRUE(Decode(HyperVCommands::RunningVmListCommand()).contains(QStringLiteral("Get-VM")));
}
