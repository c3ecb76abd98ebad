// The QtKeychain store against a real Secret Service: a gnome-keyring daemon
// on a private D-Bus session, with its keyring files in a throwaway folder.
// Values are written by one process and read by others, also after the
// daemon itself was restarted from its files.

#include "app/localization/AppStrings.h"
#include "app/platform/KeychainSecureStorage.h"
#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using Tollgard::App::Platform::KeychainSecureStorage;
using Tollgard::Core::SecureStorageError;
using Tollgard::Core::Async::WaitFor;

namespace {

const char* const ChildModeVariable = "TOLLGARD_KEYCHAIN_CHILD";
const QString ServiceName = QStringLiteral("Tollgard.Tests");

// Values that trip up text handling: JSON with quotes and backslashes,
// characters outside ASCII and outside the BMP, a long list value.
QMap<QString, QString> SampleValues()
{
    QMap<QString, QString> values;
    values.insert(QStringLiteral("tollgard.test.json"),
                  QStringLiteral(R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"a \"quoted\" \\ name"}])"));
    values.insert(QStringLiteral("tollgard.test.unicode"), QStringLiteral("Grüße, 東京 \U0001F511 ok"));
    values.insert(QStringLiteral("tollgard.test.long"), QString(200000, QLatin1Char('x')));
    return values;
}

// The body of a child process: writes or checks the sample values, or
// overwrites one of them. Exits non-zero on any mismatch.
class KeychainChildTest : public ::testing::Test {
public:
    void TestBody() override
    {
        const QString mode = qEnvironmentVariable(ChildModeVariable);
        KeychainSecureStorage storage(ServiceName);
        const auto values = SampleValues();
        if (mode == QLatin1String("write")) {
            for (auto it = values.begin(); it != values.end(); ++it) {
                WaitFor(storage.SetAsync(it.key(), it.value()));
            }
        } else if (mode == QLatin1String("read")) {
            for (auto it = values.begin(); it != values.end(); ++it) {
                EXPECT_EQ(WaitFor(storage.GetAsync(it.key())), std::optional<QString>(it.value()))
                    << it.key().toStdString();
            }
            EXPECT_EQ(WaitFor(storage.GetAsync(QStringLiteral("tollgard.test.never-written"))), std::nullopt);
        } else if (mode == QLatin1String("overwrite")) {
            WaitFor(storage.SetAsync(QStringLiteral("tollgard.test.unicode"), QStringLiteral("second")));
            EXPECT_EQ(WaitFor(storage.GetAsync(QStringLiteral("tollgard.test.unicode"))), QStringLiteral("second"));
        } else if (mode == QLatin1String("read-overwritten")) {
            EXPECT_EQ(WaitFor(storage.GetAsync(QStringLiteral("tollgard.test.unicode"))), QStringLiteral("second"));
            EXPECT_EQ(WaitFor(storage.GetAsync(QStringLiteral("tollgard.test.json"))),
                      values.value(QStringLiteral("tollgard.test.json")));
        } else {
            FAIL() << "unknown child mode " << mode.toStdString();
        }
        const auto availability = WaitFor(storage.CheckAvailabilityAsync());
        EXPECT_TRUE(availability.Available) << availability.Message.toStdString();
    }
};

// Registered only inside a child process, so normal runs do not list it.
const bool ChildTestRegistered = [] {
    if (qEnvironmentVariableIsEmpty(ChildModeVariable)) {
        return false;
    }
    ::testing::RegisterTest("KeychainChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new KeychainChildTest(); });
    return true;
}();

// One private D-Bus session with a gnome-keyring daemon, unlocked with a fixed
// password, running the given child modes one after another. The daemon runs
// in the foreground under the session's shell, which ends and reaps it.
const char* const SessionScript = R"SH(
set -u
printf %s keyring-password | gnome-keyring-daemon --foreground --unlock --components=secrets >"$TMP/daemon.log" 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "secret service did not start" >&2; kill $daemon; wait $daemon; exit 90; fi
    sleep 0.1
done
status=0
for mode in $MODES; do
    # A filter that matches nothing also exits 0: insist on one passed test.
    if ! TOLLGARD_KEYCHAIN_CHILD=$mode "$BIN" --gtest_filter=KeychainChild.Run >"$TMP/child-$mode.log" 2>&1 \
       || ! grep -q 'PASSED  \] 1 test' "$TMP/child-$mode.log"; then
        status=1; echo "child $mode failed" >&2; cat "$TMP/child-$mode.log" >&2; break
    fi
done
kill $daemon
wait $daemon
exit $status
)SH";

class KeychainSecureStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"run", "data", "home", "logs"}) {
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Runs one session with the given child modes; returns the session's exit code.
    int RunSession(const QString& modes)
    {
        QProcess session;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("TMP"), m_dir.filePath(QStringLiteral("logs")));
        env.insert(QStringLiteral("BIN"), QCoreApplication::applicationFilePath());
        env.insert(QStringLiteral("MODES"), modes);
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QStringLiteral("sh"),
                                                           QStringLiteral("-c"), QString::fromLatin1(SessionScript)});
        if (!session.waitForFinished(120000)) {
            session.kill();
            session.waitForFinished();
            return -1;
        }
        return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : -1;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(KeychainSecureStorageTest, ValuesSurviveNewProcessesAndADaemonRestart)
{
    // Written by one process, read back by the next on the same daemon.
    ASSERT_EQ(RunSession(QStringLiteral("write read")), 0);
    // A new session: new bus, new daemon reading the keyring from disk.
    ASSERT_EQ(RunSession(QStringLiteral("read overwrite")), 0);
    ASSERT_EQ(RunSession(QStringLiteral("read-overwritten")), 0);
}

TEST(KeychainSecureStorageUnavailableTest, ReportsTheMissingServiceAndRefusesToStore)
{
    // No secret service reachable: a session bus address where nothing listens.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.filePath(QStringLiteral("no-bus"))).toUtf8());

    KeychainSecureStorage storage(ServiceName);
    const auto availability = WaitFor(storage.CheckAvailabilityAsync());
    EXPECT_FALSE(availability.Available);
    // The reason in the user's words: no D-Bus error names or object paths
    // (here QtKeychain's own "Could not connect: ..." goes to the log only).
    using Tollgard::App::Localization::Text;
    EXPECT_TRUE(QStringList({Text("storage.noBackend"), Text("storage.accessDenied"), Text("storage.failed")})
                    .contains(availability.Message))
        << availability.Message.toStdString();
    EXPECT_THROW(WaitFor(storage.SetAsync(QStringLiteral("tollgard.test.k"), QStringLiteral("v"))), SecureStorageError);
    EXPECT_THROW(WaitFor(storage.GetAsync(QStringLiteral("tollgard.test.k"))), SecureStorageError);
    // Refused once, the backend is not asked again (no second prompt) until
    // the pause is over.
    EXPECT_EQ(storage.JobsStarted(), 1);

    KeychainSecureStorage unpaused(ServiceName, std::chrono::milliseconds(0));
    EXPECT_FALSE(WaitFor(unpaused.CheckAvailabilityAsync()).Available);
    EXPECT_THROW(WaitFor(unpaused.GetAsync(QStringLiteral("tollgard.test.k"))), SecureStorageError);
    EXPECT_EQ(unpaused.JobsStarted(), 2);
}
