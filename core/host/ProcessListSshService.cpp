#include "core/host/ProcessListSshService.h"

#include "core/host/HostDemoData.h"
#include "core/host/HostTexts.h"
#include "core/host/WindowsHostStats.h"
#include "core/ssh/PosixShell.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Host {

using Endpoints::EndpointConfig;
using Monitoring::EndpointPollResult;
using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace DemoData = HostDemoData;
namespace PS = Ssh::PowerShell;

namespace {

// kill -9 -1 would signal every process of the account, and Windows has no
// process to end at 0 or below: such an id never leaves the machine.
std::optional<EndpointPollResult<QString>> RefuseBadPid(const EndpointConfig& endpoint, std::int32_t pid)
{
    if (pid > 0) {
        return std::nullopt;
    }
    return EndpointPollResult<QString>::Failed(
        endpoint, QDateTime::currentDateTimeUtc(),
        Failure(FailureKind::InvalidInput, UserText::Of("host.notAProcessId", {QString::number(pid)})));
}

// The list's output when the command exited with 0. Otherwise neither ps
// nor /proc served: the first line of what the host said (busybox's ps
// follows its complaint with its whole usage text).
QCoro::Task<QString> RunLinuxListAsync(SshClient& client, QString command, Async::CancellationToken token)
{
    const Ssh::SshCommandResult result =
        co_await SshEndpointOperations::ExecuteAsync(client, std::move(command), std::move(token));
    if (result.ExitStatus == 0) {
        co_return QString::fromUtf8(result.StandardOutput);
    }
    const QString said = QString::fromUtf8(result.StandardError).trimmed().section(u'\n', 0, 0).trimmed();
    if (!said.isEmpty()) {
        throw Ssh::SshError(FailureKind::HostError, HostTexts::ProcessListFailed(said),
                            UserText::Reason("host.reply.processListFailed", {said}));
    }
    const QString message = HostTexts::ProcessListFailed(SshEndpointOperations::CommandFailureMessage(result));
    if (result.ExitStatus) {
        throw Ssh::SshError(
            FailureKind::HostError, message,
            UserText::Reason("host.reply.processListFailedExit", {QString::number(*result.ExitStatus)}));
    }
    throw Ssh::SshError(FailureKind::HostError, message, UserText::Reason("host.reply.processListFailedNoStatus"));
}

} // namespace

PollTask<QList<ProcessInfo>> ProcessSshServiceBase::ListProcesses(EndpointConfig endpoint, QList<ProcessInfo> (*demo)(),
                                                                  QString command, RunList run,
                                                                  QList<ProcessInfo> (*parse)(const QString&),
                                                                  Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, demo()));
    }
    SshEndpointOperations::Work<QList<ProcessInfo>> work =
        [command, run, parse](SshClient& client, Async::CancellationToken t) -> QCoro::Task<QList<ProcessInfo>> {
        const QString output = co_await run(client, command, std::move(t));
        co_return parse(output);
    };
    return RunAsync<QList<ProcessInfo>>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QString> ProcessSshServiceBase::KillProcess(EndpointConfig endpoint, std::int32_t pid,
                                                     SshEndpointOperations::Work<QString> work,
                                                     Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, QString()));
    }
    if (auto refused = RefuseBadPid(endpoint, pid)) {
        return Ready(std::move(*refused));
    }
    return RunActionAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
}

QString ProcessListSshService::ProcessListScript()
{
    // procps' ps: headerless columns (pid= and so on), busiest first; its
    // status is kept (a pipe into head would hide a failure). busybox's ps
    // (Alpine, OpenWrt, many NAS systems) takes none of these options; there
    // the same columns come from /proc: the processor share from two reads
    // of every /proc/<pid>/stat a second apart, against the host's total
    // from /proc/stat (100 is one processor, as ps counts), then for the
    // busiest the resident size in KiB, the user and the command line (twice
    // as many candidates as asked for: some end before they are read).
    // When neither serves, ps runs once more to say why, and the status is 1.
    return QStringLiteral(R"SH(c="ps -eo pid=,pcpu=,rss=,user:32=,args= --sort=-pcpu"
if o=$($c 2>/dev/null); then printf "%s\n" "$o" | head -n @N@
elif [ -r /proc/self/stat ] && awk "BEGIN{}" 2>/dev/null; then
s() { head -n 1 /proc/stat; cat /proc/[0-9]*/stat 2>/dev/null; }
a=$(s); sleep 1; b=$(s)
printf "%s\n%s\n" "$a" "$b" | awk -v n="$(grep -c ^cpu[0-9] /proc/stat)" "
/^cpu /{t[++k]=\$2+\$3+\$4+\$5+\$6+\$7+\$8+\$9;next}
{r=\$0;sub(/.*\) /,\"\",r);split(r,f,\" \");m=\$0;sub(/^[0-9]+ \(/,\"\",m);sub(/\) [^)]*\$/,\"\",m)
if(k<2)u[\$1]=f[12]+f[13];else if(\$1 in u){v[\$1]=f[12]+f[13]-u[\$1];q[\$1]=m}}
END{d=t[2]-t[1];for(p in v)printf \"%d %.1f %s\n\",p,(d>0?v[p]*100*n/d:0),q[p]}" |
sort -k2,2nr -k1,1n | head -n @M@ | while read p c m; do
set -- $(awk "NR==FNR{if(\$1==\"Uid:\")u=\$3;if(\$1==\"VmRSS:\")r=\$2;next}{split(\$0,f,\":\");if(f[3]==u&&n==\"\")n=f[1]}END{if(n==\"\")n=u;print r+0,n}" /proc/$p/status /etc/passwd 2>/dev/null)
[ $# -eq 2 ] || continue
l=$(tr "\0" " " </proc/$p/cmdline 2>/dev/null)
printf "%s %s %s %s %s\n" $p $c $1 $2 "${l:-[$m]}"
done | head -n @N@
else $c >/dev/null; exit 1; fi)SH")
        .replace(QStringLiteral("@N@"), QString::number(MaxProcessCount))
        .replace(QStringLiteral("@M@"), QString::number(2 * MaxProcessCount));
}

QString ProcessListSshService::ProcessListCommand() { return ProcessListScript(); }

QString ProcessListSshService::KillCommand(std::int32_t pid)
{
    // Why kill failed comes from /proc, not from the shell's words (each
    // shell words it its own way, in the host's language): a process that is
    // still listed refused the signal. Under hidepid=2 another account's
    // processes are not listed, so an id missing there says nothing.
    return QStringLiteral(R"SH(kill -9 @P@ && exit 0
[ -e /proc/@P@ ] && exit @D@
[ -d /proc/self ] && ! grep -qsE '^[^ ]+ /proc proc [^ ]*hidepid=(2|invisible)' /proc/mounts && exit @G@
exit 1)SH")
        .replace(QStringLiteral("@P@"), QString::number(pid))
        .replace(QStringLiteral("@D@"), QString::number(KillRefusedStatus))
        .replace(QStringLiteral("@G@"), QString::number(NoSuchProcessStatus));
}

PollTask<QList<ProcessInfo>> ProcessListSshService::GetProcessesAsync(EndpointConfig endpoint,
                                                                      Async::CancellationToken token)
{
    return ListProcesses(
        std::move(endpoint), &DemoData::LinuxProcesses, ProcessListCommand(), &RunLinuxListAsync,
        [](const QString& output) { return ProcessListParser::Parse(output); }, std::move(token));
}

PollTask<QString> ProcessListSshService::KillProcessAsync(EndpointConfig endpoint, std::int32_t pid,
                                                          Async::CancellationToken token)
{
    SshEndpointOperations::Work<QString> work = [pid](SshClient& client,
                                                      Async::CancellationToken t) -> QCoro::Task<QString> {
        const Ssh::SshCommandResult result =
            co_await SshEndpointOperations::ExecuteAsync(client, KillCommand(pid), std::move(t));
        if (result.ExitStatus == 0) {
            co_return QString::fromUtf8(result.StandardOutput);
        }
        if (result.ExitStatus == KillRefusedStatus) {
            throw Ssh::SshError(FailureKind::AccessDenied, HostTexts::KillRefused(pid));
        }
        if (result.ExitStatus == NoSuchProcessStatus) {
            throw Ssh::SshError(FailureKind::NotFound, HostTexts::NoSuchProcess(pid),
                                UserText::Of("host.noSuchProcess", {QString::number(pid)}));
        }
        throw SshEndpointOperations::CommandFailure(result);
    };
    return KillProcess(std::move(endpoint), pid, std::move(work), std::move(token));
}

const QString& WindowsProcessListSshService::ProcessListScript()
{
    // Processor share from two readings of each process's processor time,
    // spread over all logical processors as Task Manager shows it. The script
    // stops at errors, so a process whose times this account may not read
    // (or that ended meanwhile) is listed with 0 rather than ending the list.
    static const QString script = Ssh::WindowsListingCommand(
        QStringLiteral("$n=[Environment]::ProcessorCount;$a=@{};"
                       "Get-Process|?{$_.Id}|%{try{$a[$_.Id]=$_.TotalProcessorTime.TotalMilliseconds}catch{}};"
                       "$w=[Diagnostics.Stopwatch]::StartNew();Start-Sleep -Milliseconds 1000;"
                       "$e=$w.Elapsed.TotalMilliseconds;"
                       "$r=Get-Process|?{$_.Id}|%{$c=0;if($a.ContainsKey($_.Id)){try{"
                       "$c=100*($_.TotalProcessorTime.TotalMilliseconds-$a[$_.Id])/$e/$n}catch{}};"
                       "[pscustomobject]@{ProcessId=$_.Id;Name=$_.ProcessName;CpuPercent=[math]::Round($c,1);"
                       "WorkingSetBytes=[int64]$_.WorkingSet64}}|sort CpuPercent,WorkingSetBytes -Descending|"
                       "select -First ") +
        QString::number(MaxProcessCount) + QStringLiteral(";W (ConvertTo-Json -Compress @($r))"));
    return script;
}

QString WindowsProcessListSshService::KillCommand(std::int32_t pid)
{
    // The id is a number we write, nothing from outside. Through PowerShell,
    // so that taskkill's text (in the console's code page) arrives as UTF-8.
    return PS::EncodedCommand(PS::NativeToolsScript({QStringLiteral("taskkill.exe /F /PID ") + QString::number(pid)}));
}

PollTask<QList<ProcessInfo>> WindowsProcessListSshService::GetProcessesAsync(EndpointConfig endpoint,
                                                                             Async::CancellationToken token)
{
    return ListProcesses(
        std::move(endpoint), &DemoData::WindowsProcesses, ProcessListScript(), &Ssh::RunWindowsScriptAsync,
        [](const QString& output) { return WindowsProcessListParser::Parse(output); }, std::move(token));
}

PollTask<QString> WindowsProcessListSshService::KillProcessAsync(EndpointConfig endpoint, std::int32_t pid,
                                                                 Async::CancellationToken token)
{
    SshEndpointOperations::Work<QString> work = [pid](SshClient& client, Async::CancellationToken t) {
        return SshEndpointOperations::RunCommandRequireSuccessAsync(client, KillCommand(pid), std::move(t));
    };
    return KillProcess(std::move(endpoint), pid, std::move(work), std::move(token));
}

} // namespace Tollgard::Core::Host
