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
    return QString::fromLatin1(PS::QuietPreamble)
           + QStringLiteral("$ErrorActionPreference='Stop';try{"
                            "function V($n){$v=@(Get-VM|?{$_.Name -eq $n});"
                            "if(!$v){throw \"No virtual machine is named '$n'.\"};$v};");
}

QString Closing()
{
    return QStringLiteral("}catch{[Console]::Error.WriteLine($_.Exception.Message);exit 1}");
}

QString StartPrefix() { return Opening() + QStringLiteral("Start-VM -VM (V '"); }
QString StopPrefix() { return Opening() + QStringLiteral("Stop-VM -VM (V '"); }
QString RestartPrefix() { return Opening() + QStringLiteral("$m=(V '"); }

QString StartSuffix() { return QStringLiteral("')") + Closing(); }
QString ShutdownSuffix() { return QStringLiteral("') -Force") + Closing(); }
QString TurnOffSuffix() { return QStringLiteral("') -TurnOff -Confirm:$false") + Closing(); }

// Restart-VM alone resets the machine like its reset button (the guest loses
// what it had not written). An orderly restart goes through the guest: the
// module's own reboot where the host has it (-Type Reboot), otherwise a guest
// shutdown, waited for as the shutdown action waits, and a start. Only when
// the guest takes neither is the machine reset, and the output says so.
QString RestartSuffix()
{
    return QStringLiteral("');$ok=$false;"
                          "if((Get-Command Restart-VM).Parameters.ContainsKey('Type')){"
                          "try{Restart-VM -VM $m -Type Reboot -Force;$ok=$true}catch{}};"
                          "if(!$ok){$off=$false;try{Stop-VM -VM $m -Force;$off=$true}catch{};"
                          "if($off){Start-VM -VM $m}else{Restart-VM -VM $m -Force;[Console]::Out.Write('")
           + QString::fromLatin1(ResetMarker) + QStringLiteral("')}}") + Closing();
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
    static const QString command = PS::EncodedCommand(
        QString::fromLatin1(PS::QuietPreamble) + QString::fromLatin1(PS::Utf8WriterFunction)
        + QStringLiteral("$r=@(Get-VM|?{$_.State -eq 'Running'}|%{$_.Name});"
                         "if($r){W (($r -join \"`n\")+\"`n\")}"));
    return command;
}

QString VmStateCommand(const QString& name)
{
    // A name shared by several VMs counts as running while any of them runs.
    return PS::EncodedCommand(QString::fromLatin1(PS::QuietPreamble)
                              + QStringLiteral("$s=@(Get-VM|?{$_.Name -eq '") + PS::EscapeSingleQuoted(name)
                              + QStringLiteral("'}|%{\"$($_.State)\"});"
                                               "if($s -contains 'Running'){'Running'}elseif($s){$s[0]}"));
}

} // namespace Tollgard::Core::HyperV::HyperVCommands
