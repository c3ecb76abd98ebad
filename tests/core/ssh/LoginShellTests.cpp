// Commands against a real sshd whose test account's login shell is, in turn,
// each shell a host may give its accounts: whatever the login shell, sh gets
// the very script, outside text arrives as one exact argument, and the
// services' scripts read the same.
#include "core/async/WaitFor.h"
#include "core/docker/DockerSshService.h"
#include "core/esxi/EsxiSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/ProcessListSshService.h"
#include "core/ssh/PosixShell.h"
#include "core/ssh/SshEndpointOperations.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/SshTestBed.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Ssh::PosixShell::Quote;

namespace {

struct LoginShell {
    const char* Name;
    // "ash" is busybox's ash.
    const char* Path;
};
void PrintTo(const LoginShell& shell, std::ostream* out) { *out << shell.Name; }

class LoginShellTest : public ::testing::TestWithParam<LoginShell> {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        const QString shell = QString::fromLatin1(GetParam().Path);
        ASSERT_TRUE(shell == QLatin1String("ash") || QFile::exists(shell))
            << shell.toStdString() << " is missing (scripts/install-deps installs it)";
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        m_sshd = SshdFixture::Start(SshdFixture::Options{.FakeToolsFirstInPath = true, .LoginShell = shell});
        ASSERT_TRUE(m_sshd);
        m_endpoint = m_bed.PasswordEndpoint(*m_sshd);
    }

    // A read: the token can fire, though it never does here.
    QString Read(const QString& command)
    {
        Async::CancellationTokenSource never;
        Ssh::SshEndpointOperations::Work<QString> work = [command](Ssh::SshClient& client,
                                                                   Async::CancellationToken token) {
            return Ssh::SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, token);
        };
        const auto result =
            WaitFor(Ssh::SshEndpointOperations::RunAsync<QString>(m_bed.Connector, m_endpoint, work, never.Token()));
        EXPECT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
        return result.Data;
    }

    QString Marker() const { return m_dir.filePath(QStringLiteral("ran")); }

    QTemporaryDir m_dir;
    std::unique_ptr<SshdFixture> m_sshd;
    SshTestBed m_bed;
    Endpoints::EndpointConfig m_endpoint;
};

} // namespace

// Each hostile text reaches the command as one exact argument, and nothing
// in it runs; the login shell is the one set, and it is not asked to read
// any of it.
TEST_P(LoginShellTest, HostileTextsArriveAsOneExactArgumentEach)
{
    const QString ran = Marker();
    const QStringList texts{
        QStringLiteral("'"),
        QStringLiteral("\\'"),
        QStringLiteral("\\\\"),
        QStringLiteral("a\\b\\\\c"),
        QStringLiteral("\\'; touch %1; echo \\'").arg(ran),
        QStringLiteral("'; touch %1; echo '").arg(ran),
        QStringLiteral("$(touch %1)").arg(ran),
        QStringLiteral("`touch %1`").arg(ran),
        QStringLiteral("; touch %1").arg(ran),
        QStringLiteral("x\ntouch %1\n").arg(ran),
        QStringLiteral("\"$HOME\" * ~ !! {a,b} %s"),
        QStringLiteral("-n"),
        QStringLiteral("--help"),
        QStringLiteral("äöü 日本 ‘typographic’"),
        QStringLiteral(""),
    };
    QString command = QStringLiteral("printf '%s\\n' \"$SHELL\"");
    for (const QString& text : texts) {
        command += QStringLiteral("; printf '%s\\0' ") + Quote(text);
    }
    const QString output = Read(command);
    const qsizetype firstLine = output.indexOf(u'\n');
    ASSERT_GT(firstLine, 0) << output.toStdString();
    const QString shell = QString::fromLatin1(GetParam().Path);
    EXPECT_TRUE(output.left(firstLine).endsWith(shell)) << output.left(firstLine).toStdString();
    QStringList arguments = output.mid(firstLine + 1).split(QChar(u'\0'));
    ASSERT_EQ(arguments.takeLast(), QString());
    EXPECT_EQ(arguments, texts);

    // The container id that once ran a command under fish, through the service.
    ScriptedTool docker(*m_sshd, QStringLiteral("docker"));
    docker.SetDefaultAnswer({"stopped\n"});
    Docker::DockerSshService service(m_bed.Connector);
    for (const QString& id : {texts[4], texts[3], texts[0]}) {
        const auto stopped = WaitFor(service.StopContainerAsync(m_endpoint, id, Async::CancellationToken::None()));
        EXPECT_EQ(stopped.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(stopped).toStdString();
        ASSERT_FALSE(docker.Calls().isEmpty());
        EXPECT_EQ(docker.Calls().last(), (QStringList{QStringLiteral("stop"), QStringLiteral("--"), id}));
    }
    EXPECT_FALSE(QFile::exists(ran));
}

// The statistics, process-list, kill, docker and ESXi scripts read as they
// do under sh.
TEST_P(LoginShellTest, TheServicesScriptsReadTheSame)
{
    Async::CancellationTokenSource never;
    Host::HostStatsSshService stats(m_bed.Connector);
    const auto read = WaitFor(stats.GetStatsAsync(m_endpoint, never.Token()));
    ASSERT_EQ(read.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(read).toStdString();
    EXPECT_EQ(read.Data.CpuCoreCount, QThread::idealThreadCount());
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QList<QByteArray> total = meminfo.readLine().simplified().split(' ');
    EXPECT_EQ(read.Data.MemoryTotalBytes, total.value(1).toLongLong() * 1024);
    EXPECT_GT(read.Data.Uptime.count(), 0);
    EXPECT_GT(read.Data.DiskTotalBytes, 0);

    Host::ProcessListSshService processes(m_bed.Connector);
    const auto listed = WaitFor(processes.GetProcessesAsync(m_endpoint, never.Token()));
    ASSERT_EQ(listed.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(listed).toStdString();
    ASSERT_FALSE(listed.Data.isEmpty());
    for (const auto& process : listed.Data) {
        EXPECT_GT(process.Pid, 0);
        EXPECT_FALSE(process.User.isEmpty());
    }

    const qint64 sleeper = Read(QStringLiteral("sleep 300 >/dev/null 2>&1 & echo $!")).trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);
    const auto killed = WaitFor(
        processes.KillProcessAsync(m_endpoint, static_cast<std::int32_t>(sleeper), Async::CancellationToken::None()));
    EXPECT_EQ(killed.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(killed).toStdString();
    EXPECT_TRUE(SpinUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(sleeper)); }, 10'000));

    ScriptedTool docker(*m_sshd, QStringLiteral("docker"));
    docker.SetAnswer(QStringLiteral("ps"), {ScriptedTool::Fixture(QStringLiteral("docker/ps-all-states.jsonl"))});
    docker.SetAnswer(QStringLiteral("stats"), {ScriptedTool::Fixture(QStringLiteral("docker/stats.jsonl"))});
    const auto containers = WaitFor(
        Docker::DockerSshService(m_bed.Connector).GetContainersAsync(m_endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(containers.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(containers).toStdString();
    EXPECT_EQ(containers.Data.size(), 7);

    // Guest names with quotes, backslashes and command substitutions, read
    // by a compound script with single quotes and backslashes of its own.
    ScriptedTool vimCmd(*m_sshd, QStringLiteral("vim-cmd"));
    vimCmd.SetAnswer(QStringLiteral("vmsvc/getallvms"),
                     {"Vmid Name File Guest OS Version\n3 web [datastore1] web/web.vmx ubuntu64Guest vmx-19\n"});
    const QByteArray name = "db \\\"main\\\" $(touch " + Marker().toUtf8() + ") `x` 'y' a\\\\b";
    vimCmd.SetAnswer(QStringLiteral("vmsvc/get.summary"),
                     {"Listsummary:\n(vim.vm.Summary) {\n   runtime = (vim.vm.RuntimeInfo) {\n"
                      "      powerState = \"poweredOn\",\n   },\n"
                      "   config = (vim.vm.Summary.ConfigSummary) {\n      name = \"" +
                      name + "\",\n      memorySizeMB = 2048,\n      numCpu = 1,\n   },\n}\n"});
    const auto guests =
        WaitFor(Esxi::EsxiSshService(m_bed.Connector).GetGuestsAsync(m_endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(guests.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(guests).toStdString();
    ASSERT_EQ(guests.Data.size(), 1);
    EXPECT_EQ(guests.Data[0].Name, QStringLiteral("db \"main\" $(touch %1) `x` 'y' a\\b").arg(Marker()));
    EXPECT_EQ(vimCmd.Calls(), (QList<QStringList>{{QStringLiteral("vmsvc/getallvms")},
                                                  {QStringLiteral("vmsvc/get.summary"), QStringLiteral("3")}}));
    EXPECT_FALSE(QFile::exists(Marker()));
}

INSTANTIATE_TEST_SUITE_P(Shells, LoginShellTest,
                         ::testing::Values(LoginShell{"sh", "/bin/sh"}, LoginShell{"bash", "/bin/bash"},
                                           LoginShell{"dash", "/bin/dash"}, LoginShell{"zsh", "/usr/bin/zsh"},
                                           LoginShell{"fish", "/usr/bin/fish"}, LoginShell{"tcsh", "/usr/bin/tcsh"},
                                           LoginShell{"csh", "/usr/bin/bsd-csh"}, LoginShell{"ksh", "/usr/bin/ksh93"},
                                           LoginShell{"ash", "ash"}),
                         [](const auto& info) { return std::string(info.param.Name); });
