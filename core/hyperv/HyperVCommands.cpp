#include "core/hyperv/HyperVCommands.h"

#include "core/common/Errors.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::HyperV::HyperVCommands {

namespace {

namespace PS = Ssh::PowerShell;

// Errors stop the script and leave as one plain line on standard error with
// exit status 1, which is what the caller shows when a command must succeed.
// V finds VMs by exact name: -Name of the Hyper-V cmdlets takes wildcards,
// so a VM named "web*" would otherwise act on every "web..." machine.
QString Opening()
{
    return QString::fromLatin1(PS::QuietPreamble) + QString::fromLatin1(PS::Utf8WriterFunction) +
           QStringLiteral("$ErrorActionPreference='Stop';try{"
                          "function V($n){$v=@(Get-VM|?{$_.Name -eq $n});"
                          "if(!$v){throw \"No virtual machine is named '$n'.\"};$v};");
}

QString Closing() { return QStringLiteral("}catch{E $_.Exception.Message;exit 1}"); }

QString StartPrefix() { return Opening() + QStringLiteral("Start-VM -VM (V '"); }
QString StopPrefix() { return Opening() + QStringLiteral("Stop-VM -VM (V '"); }
QString RestartPrefix() { return Opening() + QStringLiteral("$m=(V '"); }

QString StartSuffix() { return QStringLiteral("')") + Closing(); }
QString ShutdownSuffix() { return QStringLiteral("') -Force") + Closing(); }
QString TurnOffSuffix() { return QStringLiteral("') -TurnOff -Confirm:$false") + Closing(); }

// Restart-VM alone resets the machine like its reset button (the guest loses
// what it had not written). An orderly restart goes through the guest: a
// guest shutdown, waited for as the shutdown action waits, and a start. Only
// when the guest does not take the shutdown is the machine reset, and the
// output says so.
QString RestartSuffix()
{
    return QStringLiteral("');$off=$false;try{Stop-VM -VM $m -Force;$off=$true}catch{};"
                          "if($off){Start-VM -VM $m}else{Restart-VM -VM $m -Force;W '") +
           QString::fromLatin1(ResetMarker) + QStringLiteral("'}") + Closing();
}

} // namespace

QString ActionScript(const QString& name, HyperVVmAction action)
{
    const QString escaped = PS::EscapeSingleQuoted(name);
    switch (action) {
    case HyperVVmAction::Start:
        return StartPrefix() + escaped + StartSuffix();
    case HyperVVmAction::Shutdown:
        return StopPrefix() + escaped + ShutdownSuffix();
    case HyperVVmAction::Stop:
        return StopPrefix() + escaped + TurnOffSuffix();
    case HyperVVmAction::Reboot:
        return RestartPrefix() + escaped + RestartSuffix();
    }
    throw ArgumentOutOfRangeError(
        QStringLiteral("action: %1 is not a virtual machine action.").arg(static_cast<std::int32_t>(action)));
}

QString ActionCommand(const QString& name, HyperVVmAction action)
{
    return PS::EncodedCommand(ActionScript(name, action));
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
