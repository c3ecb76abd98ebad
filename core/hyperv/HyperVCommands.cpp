#include "core/hyperv/HyperVCommands.h"

#include "core/common/Errors.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::HyperV::HyperVCommands {

namespace {

namespace PS = Ssh::PowerShell;

// Errors stop the script and leave as one plain line on standard error with
// exit status 1, which is what the caller shows when a command must succeed.
// V finds the VM by its id: names compare without regard to case and need not
// be unique, so a name could reach another machine, or two. A machine that is
// gone fails the action instead of doing nothing.
QString Opening()
{
    return QString::fromLatin1(PS::QuietPreamble) + QString::fromLatin1(PS::Utf8WriterFunction) +
           QStringLiteral("$ErrorActionPreference='Stop';try{"
                          "function V($i){$v=@(Get-VM -Id $i);"
                          "if($v.Count -ne 1){throw '") +
           QString::fromLatin1(NoSuchVmMarker) + QStringLiteral("'};$v[0]};");
}

QString Closing() { return QStringLiteral("}catch{E $_.Exception.Message;exit 1}"); }

// Restart-VM alone resets the machine like its reset button (the guest loses
// what it had not written). An orderly restart goes through the guest: a
// guest shutdown, waited for as the shutdown action waits, and a start. Only
// when the guest does not take the shutdown is the machine reset, and the
// output says so.
QString Body(HyperVVmAction action)
{
    switch (action) {
    case HyperVVmAction::Start:
        return QStringLiteral("Start-VM -VM $m");
    case HyperVVmAction::Shutdown:
        return QStringLiteral("Stop-VM -VM $m -Force");
    case HyperVVmAction::Stop:
        return QStringLiteral("Stop-VM -VM $m -TurnOff -Confirm:$false");
    case HyperVVmAction::Reboot:
        return QStringLiteral("$off=$false;try{Stop-VM -VM $m -Force;$off=$true}catch{};"
                              "if($off){Start-VM -VM $m}else{Restart-VM -VM $m -Force;W '") +
               QString::fromLatin1(ResetMarker) + QStringLiteral("'}");
    }
    throw ArgumentOutOfRangeError(
        FailureKind::InvalidInput,
        QStringLiteral("action: %1 is not a virtual machine action.").arg(static_cast<std::int32_t>(action)));
}

} // namespace

QString ActionScript(const QUuid& vmId, HyperVVmAction action)
{
    // A GUID's text is hex digits and dashes: nothing in it can leave the literal.
    const QString body = Body(action);
    return Opening() + QStringLiteral("$m=(V '") + vmId.toString(QUuid::WithoutBraces) + QStringLiteral("');") + body +
           Closing();
}

QString ActionCommand(const QUuid& vmId, HyperVVmAction action)
{
    return PS::EncodedCommand(ActionScript(vmId, action));
}

QString RunningVmListCommand()
{
    // JSON, so that a name keeps the spaces around it.
    static const QString command = PS::EncodedCommand(PS::StoppingScript(
        QStringLiteral("W (ConvertTo-Json -InputObject @(Get-VM|?{$_.State -eq 'Running'}|%{[string]$_.Name}) "
                       "-Compress)")));
    return command;
}

QString ShutdownRunningVmsCommand(std::chrono::seconds bound)
{
    // One job per machine, so they all shut down at once; the jobs belong to
    // this PowerShell, which therefore waits for them (at most `bound`). The
    // machines are picked on the host by their state, not named by us: no
    // name is trimmed or compared, and any number of them fits the line.
    return PS::EncodedCommand(
        PS::StoppingScript(QStringLiteral("$j=@(Get-VM|?{$_.State -eq 'Running'}|%{Stop-VM -VM $_ -Force -AsJob});"
                                          "if($j){$null=Wait-Job -Job $j -Timeout %1}")
                               .arg(bound.count())));
}

} // namespace Tollgard::Core::HyperV::HyperVCommands
