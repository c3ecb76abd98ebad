// The script a POSIX host's sh reads, run here by the shells that POSIX hosts
// have as sh (dash on Debian, bash on others, busybox's ash on small
// systems), each in a session of its own as an SSH server starts it, so the
// watchdog's signal to the session's process group reaches nothing else.
#include "core/ssh/PosixShell.h"
#include "tests/support/SpinUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>

#include <signal.h>
#include <unistd.h>

using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

struct Shell {
    const char* Name;
    QStringList Command;
};
void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.Name; }

class PosixShellTest : public ::testing::TestWithParam<Shell> {
protected:
    // The script started as sshd starts a session's command: a new session,
    // the script on standard input, which then closes.
    // The login name is the one the server sets, or none.
    std::unique_ptr<QProcess> Start(const QByteArray& script,
                                    const std::optional<QString>& loginName = QStringLiteral("tguser"))
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_dir.path());
        environment.remove(QStringLiteral("LOGNAME"));
        if (loginName) {
            environment.insert(QStringLiteral("LOGNAME"), *loginName);
        }
        process->setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("-w")};
        arguments << GetParam().Command << QStringLiteral("-s");
        process->start(QStringLiteral("/usr/bin/setsid"), arguments);
        EXPECT_TRUE(process->waitForStarted(10'000));
        process->write(script);
        process->closeWriteChannel();
        return process;
    }

    // The script of a run, with this test's run mark.
    QByteArray Script(const QString& body, std::chrono::seconds bound, PosixShell::RunKind kind) const
    {
        return PosixShell::Script(body, bound, kind, m_mark);
    }

    // Err is the run's own standard error: what follows the run mark, which
    // comes first (nothing logs in here to write before it).
    struct Ended {
        QByteArray Out;
        QByteArray Err;
        int Status = -1;
    };
    Ended Run(const QByteArray& script, const std::optional<QString>& loginName = QStringLiteral("tguser"))
    {
        auto process = Start(script, loginName);
        EXPECT_TRUE(process->waitForFinished(30'000));
        const QByteArray err = process->readAllStandardError();
        EXPECT_TRUE(err.startsWith(m_mark + '\n')) << err.toStdString();
        return {process->readAllStandardOutput(), PosixShell::SplitStandardError(err, m_mark).Run, process->exitCode()};
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The process ids a body wrote to a file, one per line.
    QList<qint64> Pids(const QString& name) const
    {
        QFile file(Path(name));
        QList<qint64> pids;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.toLongLong() > 0) {
                    pids << line.toLongLong();
                }
            }
        }
        return pids;
    }

    static bool AllGone(const QList<qint64>& pids)
    {
        for (qint64 pid : pids) {
            // A zombie is gone in all but its entry.
            QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
            if (status.open(QIODevice::ReadOnly) && !status.readAll().contains(") Z ")) {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir m_dir;
    const QByteArray m_mark = PosixShell::NewRunMark();
};

} // namespace

// The script runs the very body: its output, its exit status, an exit inside
// it, a body that reads standard input (it gets nothing, and the script's
// own end still runs), quoted text of every kind.
TEST_P(PosixShellTest, TheScriptRunsTheBodyAsShWould)
{
    struct Case {
        QString Body;
        QByteArray Out;
        int Status;
    };
    const Case cases[] = {
        {QStringLiteral("printf '%s|' \"it's\" 'a \"b\"' '$HOME' ") + PosixShell::Quote(QStringLiteral("\\'; x")) +
             QStringLiteral("; exit 3"),
         "it's|a \"b\"|$HOME|\\'; x|", 3},
        {QStringLiteral("cat; echo after"), "after\n", 0},
        {QStringLiteral("f() { echo in; return 4; }\nf\necho \"$?\"\nexit 0"), "in\n4\n", 0},
        {QStringLiteral("echo one; exit 7; echo never"), "one\n", 7},
        {QStringLiteral("printf '%s' '@MARK@ @STATUS@ @KEY@ @AGAIN@ @SLACK@' \"[$a$b$c$e$g$l$n$p$s$u$w]\""),
         "@MARK@ @STATUS@ @KEY@ @AGAIN@ @SLACK@[]", 0},
    };
    for (const auto kind : {PosixShell::RunKind::Read, PosixShell::RunKind::Action}) {
        for (const Case& c : cases) {
            const Ended ended = Run(Script(c.Body, 30s, kind));
            EXPECT_EQ(ended.Out, c.Out) << c.Body.toStdString();
            EXPECT_EQ(ended.Status, c.Status) << c.Body.toStdString();
            EXPECT_EQ(ended.Err, QByteArray()) << c.Body.toStdString();
        }
    }
    // Nothing of a read is left behind in the temporary folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// At the bound the whole run ends: the body, what it started in the
// background, a subshell's children, and a child that ignores TERM (KILL
// follows). No `timeout` is involved.
TEST_P(PosixShellTest, TheBoundEndsEveryProcessOfTheRun)
{
    const QString pids = Path(QStringLiteral("pids"));
    const QString body = QStringLiteral("sleep 61 & echo $! >> %1\n"
                                        "(sleep 62 & echo $! >> %1; wait) &\n"
                                        "(trap '' TERM; sleep 63) & echo $! >> %1\n"
                                        "sh -c 'echo $$ >> %1; exec sleep 64'")
                             .arg(pids);
    QElapsedTimer clock;
    clock.start();
    auto run = Start(Script(body, 1s, PosixShell::RunKind::Read));
    ASSERT_TRUE(SpinUntil([&] { return Pids(QStringLiteral("pids")).size() == 4; }, 10'000));
    ASSERT_TRUE(run->waitForFinished(20'000));
    EXPECT_TRUE(SpinUntil([&] { return AllGone(Pids(QStringLiteral("pids"))); }, 10'000))
        << "a process of the run outlived its bound";
    EXPECT_LT(clock.elapsed(), 15'000);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pids")});
}

// A read run again while a copy of it still runs does not start; a copy of
// the same read run beside it (another page's poll) does, another read does,
// and so does the read run again once the first has gone, also when that
// was killed without a chance to clear its lock.
TEST_P(PosixShellTest, AReadRunAgainDoesNotStartWhileItsCopyStillRuns)
{
    const QString starts = Path(QStringLiteral("starts"));
    const QString body = QStringLiteral("echo started >> %1; sleep 30").arg(starts);
    const auto startsSoFar = [&] {
        QFile file(starts);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    auto first = Start(Script(body, 60s, PosixShell::RunKind::Read));
    ASSERT_TRUE(SpinUntil([&] { return startsSoFar() == 1; }, 10'000));

    const Ended again = Run(Script(body, 60s, PosixShell::RunKind::ReadAgain));
    EXPECT_EQ(again.Status, PosixShell::EarlierRunExitStatus);
    EXPECT_TRUE(PosixShell::EarlierRunRefused(again.Status, again.Err)) << again.Err.toStdString();
    EXPECT_EQ(startsSoFar(), 1);
    auto beside = Start(Script(body, 60s, PosixShell::RunKind::Read));
    EXPECT_TRUE(SpinUntil([&] { return startsSoFar() == 2; }, 10'000));
    const Ended other = Run(Script(QStringLiteral("echo other"), 60s, PosixShell::RunKind::ReadAgain));
    EXPECT_EQ(other.Out, "other\n");

    // Killed from outside, every process of the session at once: the lock
    // stays, and the read run again takes it over.
    for (auto* run : {first.get(), beside.get()}) {
        ::kill(-static_cast<pid_t>(run->processId()), SIGKILL);
        ASSERT_TRUE(run->waitForFinished(10'000));
    }
    auto third = Start(Script(body, 60s, PosixShell::RunKind::ReadAgain));
    EXPECT_TRUE(SpinUntil([&] { return startsSoFar() == 3; }, 10'000));
    ::kill(-static_cast<pid_t>(third->processId()), SIGKILL);
    third->waitForFinished(10'000);
}

// A read ended by a signal it can catch (the server passing on the
// client's TERM to the session's process group) clears its lock.
TEST_P(PosixShellTest, AReadEndedByTermClearsItsLock)
{
    const QString started = Path(QStringLiteral("started"));
    auto run = Start(Script(QStringLiteral("echo > %1; sleep 30").arg(started), 60s, PosixShell::RunKind::Read));
    const QDir folder(m_dir.path());
    const auto entries = [&] { return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    ASSERT_TRUE(SpinUntil([&] { return QFile::exists(started); }, 10'000));
    QFile::remove(started);
    ASSERT_EQ(entries().size(), 1);
    ::kill(-static_cast<pid_t>(run->processId()), SIGTERM);
    ASSERT_TRUE(SpinUntil([&] { return run->state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(entries(), QStringList());
}

namespace {

// The name of a read's lock in the temporary folder, for an account.
QString LockName(const QString& account, const QString& body)
{
    return QStringLiteral(".tollgard-%1-%2")
        .arg(account,
             QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)));
}

QByteArray FirstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

} // namespace

// The lock is named by the login name the server sets; where that is
// missing, or holds what a path must not, by the account's number, and
// never outside the temporary folder.
TEST_P(PosixShellTest, TheLockIsNamedByTheLoginNameOrElseTheAccountsNumber)
{
    const QString uid = QString::number(::getuid());
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("tg.user-1"), QStringLiteral("tg.user-1")},
        {std::nullopt, uid},
        {QStringLiteral("../../x"), uid},
        {QStringLiteral("a b"), uid},
        {QString(), uid},
    };
    const QString started = Path(QStringLiteral("started"));
    const QString body = QStringLiteral("echo > %1; sleep 30").arg(started);
    const QDir folder(m_dir.path());
    for (const auto& [loginName, account] : cases) {
        auto run = Start(Script(body, 60s, PosixShell::RunKind::Read), loginName);
        ASSERT_TRUE(SpinUntil([&] { return QFile::exists(started); }, 10'000));
        QFile::remove(started);
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{LockName(account, body)})
            << loginName.value_or(QStringLiteral("(none)")).toStdString();
        const Ended again = Run(Script(body, 60s, PosixShell::RunKind::ReadAgain), loginName);
        EXPECT_EQ(again.Status, PosixShell::EarlierRunExitStatus);
        ::kill(-static_cast<pid_t>(run->processId()), SIGTERM);
        ASSERT_TRUE(run->waitForFinished(10'000));
    }
}

// A lock found on the host holds a read run again back only while the copy
// it names can still be running: its process alive, its expiry not passed,
// and in the boot that is running now (a pid from before a restart may be
// another process's). Any other lock is taken over, and cleared at the end.
TEST_P(PosixShellTest, ALockHoldsBackOnlyWhileItsCopyCanStillRun)
{
    QProcess alive;
    alive.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(alive.waitForStarted(10'000));
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(ended.waitForFinished(10'000));
    const QByteArray boot = FirstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const qint64 now = FirstLine(QStringLiteral("/proc/uptime")).split('.').first().toLongLong();
    ASSERT_FALSE(boot.isEmpty());
    const QByteArray live = QByteArray::number(alive.processId());
    const QByteArray gone = ended.readAllStandardOutput().trimmed();
    const QByteArray later = QByteArray::number(now + 100);
    const QByteArray earlier = QByteArray::number(now - 1);
    const QString body = QStringLiteral("echo ran");
    const QString lock = Path(LockName(QStringLiteral("tguser"), body));
    const std::pair<QByteArray, bool> cases[] = {
        {live + ' ' + later + ' ' + boot, true},
        {live + ' ' + later + " 5bd1e5e1-0000-4000-8000-000000000000", false},
        {live + ' ' + earlier + ' ' + boot, false},
        {gone + ' ' + later + ' ' + boot, false},
        {live + ' ' + later, false},
        {"", false},
    };
    for (const auto& [owner, holdsBack] : cases) {
        ASSERT_TRUE(QDir().mkpath(lock));
        QFile file(lock + QStringLiteral("/o"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(owner + '\n');
        file.close();
        const Ended again = Run(Script(body, 60s, PosixShell::RunKind::ReadAgain));
        if (holdsBack) {
            EXPECT_EQ(again.Status, PosixShell::EarlierRunExitStatus) << owner.toStdString();
            EXPECT_EQ(again.Out, QByteArray()) << owner.toStdString();
            EXPECT_TRUE(QFile::exists(lock + QStringLiteral("/o"))) << owner.toStdString();
        } else {
            EXPECT_EQ(again.Out, "ran\n") << owner.toStdString();
            EXPECT_EQ(again.Err, QByteArray()) << owner.toStdString();
            EXPECT_FALSE(QFile::exists(lock)) << owner.toStdString();
        }
        QDir(lock).removeRecursively();
    }
    alive.kill();
    alive.waitForFinished(10'000);
}

// What a login writes on standard error before the script begins stands
// apart from the run's own words, however it ends; and only the script
// itself can say that a read did not start.
TEST(RunMarkTest, TheLoginsWordsStandApartAndCannotPassForARefusal)
{
    const QByteArray mark = PosixShell::NewRunMark();
    const QByteArray other = PosixShell::NewRunMark();
    EXPECT_NE(mark, other);
    for (const char c : mark) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << mark.toStdString();
    }
    const QByteArray chdir = "Could not chdir to home directory /nonexistent: No such file or directory\n";
    const struct {
        QByteArray Raw;
        QByteArray Login;
        QByteArray Run;
    } splits[] = {
        {mark + '\n', "", ""},
        {chdir + mark + "\noops\n", chdir, "oops\n"},
        {"welcome" + mark + "\nx", "welcome", "x"},
        // The script never ran (no sh on the host, a forced command that
        // runs something else): what was said is why.
        {"sh: not found\n", "", "sh: not found\n"},
        // Another run's mark is not this one's.
        {other + "\n" + mark + "\nown\n", other + '\n', "own\n"},
    };
    for (const auto& c : splits) {
        const PosixShell::StandardErrorParts parts = PosixShell::SplitStandardError(c.Raw, mark);
        EXPECT_EQ(parts.Login, c.Login) << c.Raw.toStdString();
        EXPECT_EQ(parts.Run, c.Run) << c.Raw.toStdString();
    }

    const QByteArray refused = PosixShell::EarlierRunMarker() + '\n';
    const int status = PosixShell::EarlierRunExitStatus;
    const struct {
        std::optional<int> Status;
        QByteArray Run;
        bool Refused;
    } refusals[] = {
        {status, refused, true},
        // A shell's exit handler that writes after the script has ended.
        {status, refused + "logged out\n", true},
        {status, "welcome to the lab\n" + refused, false},
        {status, "", false},
        {0, refused, false},
        {std::nullopt, refused, false},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(PosixShell::EarlierRunRefused(c.Status, c.Run), c.Refused) << c.Run.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shells, PosixShellTest,
    ::testing::Values(Shell{"dash", {QStringLiteral("/bin/dash")}}, Shell{"bash", {QStringLiteral("/bin/bash")}},
                      Shell{"busybox", {QStringLiteral("/usr/bin/busybox"), QStringLiteral("sh")}}),
    [](const auto& info) { return std::string(info.param.Name); });
