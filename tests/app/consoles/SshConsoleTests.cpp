#include "app/localization/AppStrings.h"
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "core/async/WaitFor.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::ConsoleViewModel;
using App::Pages::SshConsoleViewModel;
using Tests::ConsoleTestClient;

namespace {

struct TerminalBed {
    Tests::SshTestBed Ssh;
    QTemporaryDir Folder;
    App::Platform::Preferences Preferences{Folder.filePath(QStringLiteral("prefs.ini"))};
};

} // namespace

// The shell's size follows the client's resize; typed text reaches it; its
// bytes come back unchanged, also a character split across two writes.
TEST(SshConsolePageTest, RelaysShellInputSizeAndOutput)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    SshConsoleViewModel page(bed.Ssh.PasswordEndpoint(*sshd), bed.Ssh.Connector, bed.Preferences);
    ConsoleTestClient client(page);

    client.Type(QStringLiteral("echo early\r")); // before the connect: dropped
    Core::Async::WaitFor(page.ConnectAsync());
    ASSERT_TRUE(page.HasSession()) << page.StatusText().toStdString();
    EXPECT_FALSE(!page.StatusText().isEmpty());

    client.Type(QStringLiteral("stty size\r"));
    EXPECT_TRUE(client.WaitForOutput("24 80"));
    client.Send(QStringLiteral(R"({"t":"resize","c":100,"r":30})"));
    client.Type(QStringLiteral("stty size\r"));
    EXPECT_TRUE(client.WaitForOutput("30 100"));
    client.Type(QStringLiteral("printf 'h\\303'; sleep 0.3; printf '\\251llo-%s\\n' done\r"));
    EXPECT_TRUE(client.WaitForOutput("h\xc3\xa9llo-done"));
    EXPECT_FALSE(client.Output.contains("early"));

    // The host ends the shell: the closed text, and the session stays the page's.
    client.Type(QStringLiteral("exit\r"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return !page.StatusText().isEmpty(); }));
    EXPECT_EQ(page.StatusText(), "The session was closed.");
    EXPECT_EQ(page.StatusTone(), Tone::Neutral);
    EXPECT_TRUE(page.HasSession());

    // The client reports its size as it loads, before any session: the new
    // shell takes that size rather than staying at 80 x 24.
    SshConsoleViewModel sized(bed.Ssh.PasswordEndpoint(*sshd), bed.Ssh.Connector, bed.Preferences);
    ConsoleTestClient sizedClient(sized);
    sizedClient.Send(QStringLiteral(R"({"t":"resize","c":120,"r":40})"));
    Core::Async::WaitFor(sized.ConnectAsync());
    ASSERT_TRUE(sized.HasSession()) << sized.StatusText().toStdString();
    sizedClient.Type(QStringLiteral("stty size\r"));
    EXPECT_TRUE(sizedClient.WaitForOutput("40 120"));
}

// A host key other than the pinned one: the mismatch in its own colour, no
// login attempted, and nothing typed reaches a session.
TEST(SshConsolePageTest, PinMismatchShowsTheMismatchAndLogsNoSession)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    const auto endpoint = bed.Ssh.PasswordEndpoint(*sshd);
    bed.Ssh.Stores.SetHostKeyPin(endpoint.Id, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    SshConsoleViewModel page(endpoint, bed.Ssh.Connector, bed.Preferences);
    ConsoleTestClient client(page);

    Core::Async::WaitFor(page.ConnectAsync());
    EXPECT_FALSE(page.HasSession());
    EXPECT_TRUE(!page.StatusText().isEmpty());
    EXPECT_EQ(page.StatusTone(), Tone::Warning);
    EXPECT_FALSE(page.StatusText().isEmpty());
    client.Type(QStringLiteral("echo x\r"));
    client.Send(QStringLiteral(R"({"t":"font","s":20})"));
    EXPECT_EQ(bed.Preferences.GetInt32(QStringLiteral("TerminalFontSize"), 0), 20);
    Tests::Pump(300);
    EXPECT_EQ(client.Frames, 0);
    EXPECT_FALSE(sshd->Log().contains(QStringLiteral("Accepted")));
    EXPECT_FALSE(sshd->Log().contains(QStringLiteral("session opened")));
}

// In German, a key that changed since it was confirmed names both keys in
// the tables' words; a pin that was never confirmed says so instead of
// "differs from the one you confirmed". Neither keeps an English word.
TEST(SshConsolePageTest, ChangedOrUnconfirmedKeyInGerman)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    const QString confirmed = sshd->HostKeyFingerprint();
    sshd->RestartWithNewHostKey();
    const QString presented = sshd->HostKeyFingerprint();
    ASSERT_NE(confirmed, presented);
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    struct English {
        ~English() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } english;

    // The endpoint's key is the editor's: its Test takes the new one.
    const QString advice = QStringLiteral(" Um den neuen Fingerabdruck anzusehen und zu übernehmen, bearbeiten Sie den "
                                          "Endpunkt und wählen Sie „Testen“.");
    const struct {
        const char* name;
        QString pin;
        QString text;
    } cases[] = {
        {"changed", confirmed,
         QStringLiteral(
             "Die Konsolenverbindung ist fehlgeschlagen. Die Identität des Hosts weicht von der bestätigten "
             "ab. Einzelheiten: Bestätigt war %1, der Server zeigte %2; sein Schlüssel hat sich geändert: Er "
             "wurde vielleicht neu installiert, oder jemand fängt die Verbindung ab.%3")
             .arg(confirmed, presented, advice)},
        {"never confirmed", QString(),
         QStringLiteral("Für diesen Server wurde kein Fingerabdruck bestätigt; er zeigte %1. Bestätigen Sie ihn, bevor "
                        "Sie sich verbinden.%2")
             .arg(presented, advice)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto endpoint = bed.Ssh.PasswordEndpoint(*sshd);
        bed.Ssh.Stores.SetHostKeyPin(endpoint.Id, c.pin);
        SshConsoleViewModel page(endpoint, bed.Ssh.Connector, bed.Preferences);
        Core::Async::WaitFor(page.ConnectAsync());
        EXPECT_FALSE(page.HasSession());
        EXPECT_EQ(page.StatusText(), c.text);
        EXPECT_EQ(page.StatusTone(), Tone::Warning);
    }
    EXPECT_FALSE(sshd->Log().contains(QStringLiteral("Accepted")));
}

// A refused login ends in the failure colour with the session's message. The
// application's log says which page failed, and names neither the user nor
// the password.
TEST(SshConsolePageTest, RefusedLoginShowsTheFailure)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    Tests::LogCapture log;
    SshConsoleViewModel page(bed.Ssh.PasswordEndpoint(*sshd, QStringLiteral("wrong-password")), bed.Ssh.Connector,
                             bed.Preferences);
    Core::Async::WaitFor(page.ConnectAsync());
    EXPECT_FALSE(page.HasSession());
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.StatusText().isEmpty());
    EXPECT_NE(page.StatusText(), "Connecting\u2026");

    const QStringList app = log.Messages().filter(QStringLiteral("tollgard.app: "));
    ASSERT_EQ(app.size(), 1) << log.Text().toStdString();
    EXPECT_TRUE(app.front().contains(QStringLiteral("connect failed"))) << app.front().toStdString();
    EXPECT_FALSE(app.front().contains(QLatin1String(Tests::SshdFixture::User)));
    EXPECT_FALSE(log.Text().contains(QStringLiteral("wrong-password")));
}

// A connect that raises (a store that fails, a shell that will not open)
// ends in the failure state, not in "connecting".
TEST(SshConsolePageTest, RaisedConnectFailureShowsTheFailure)
{
    struct ThrowingConnector final : Core::Ssh::ISshConnector {
        QCoro::Task<Core::Ssh::SshConnectResult> ConnectAsync(Core::Endpoints::EndpointConfig,
                                                              Core::Async::CancellationToken) override
        {
            throw std::runtime_error("The secret store is locked.");
            co_return Core::Ssh::SshConnectResult{};
        }
    } connector;
    TerminalBed bed;
    SshConsoleViewModel page(Core::Endpoints::EndpointConfig{}, connector, bed.Preferences);
    Core::Async::WaitFor(page.ConnectAsync());
    EXPECT_FALSE(page.HasSession());
    EXPECT_EQ(page.StatusText(),
              "The console connection failed. Something went wrong. Details: The secret store is locked.");
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
}

// The font size is kept as the client reports it and handed back clamped;
// bad messages change nothing and the next good one is answered.
TEST(SshConsolePageTest, FontSizePreferenceAndMalformedMessages)
{
    TerminalBed bed;
    Core::Endpoints::EndpointConfig endpoint;
    endpoint.DisplayName = QStringLiteral("lab");
    SshConsoleViewModel page(endpoint, bed.Ssh.Connector, bed.Preferences);
    EXPECT_EQ(page.Title(), "lab");
    ConsoleTestClient client(page);

    struct Case {
        const char* sent;
        const char* reply;
    };
    const Case cases[] = {
        {nullptr, R"({"t":"f","s":14})"},
        {R"({"t":"font","s":40})", R"({"t":"f","s":32})"},
        {R"({"t":"font","s":3})", R"({"t":"f","s":8})"},
        {R"({"t":"font","s":21})", R"({"t":"f","s":21})"},
        {R"({"t":"font","s":"22"})", R"({"t":"f","s":21})"},
        {"not json", R"({"t":"f","s":21})"},
        {R"({"t":"font","s":4294967296})", R"({"t":"f","s":21})"},
    };
    for (const auto& c : cases) {
        client.Messages.clear();
        if (c.sent) {
            client.Send(QString::fromUtf8(c.sent));
        }
        client.Send(QStringLiteral(R"({"t":"term-ready"})"));
        EXPECT_EQ(client.Messages, QStringList{QString::fromLatin1(c.reply)}) << (c.sent ? c.sent : "(none)");
    }
    EXPECT_EQ(bed.Preferences.GetInt32(QStringLiteral("TerminalFontSize"), 0), 21);

    for (const char* ignored : {"", R"({"t":"data","d":"x"})", R"({"t":"resize","c":1,"r":1})", R"({"t":"ready"})",
                                R"({"t":"ack","n":5})", "[", R"({"t":"data","d":7})"}) {
        client.Messages.clear();
        client.Send(QString::fromUtf8(ignored));
        EXPECT_TRUE(client.Messages.isEmpty()) << ignored;
    }
    page.zoomIn();
    EXPECT_EQ(bed.Preferences.GetInt32(QStringLiteral("TerminalFontSize"), 0), 21);
}

// Leaving the page while it connects, and coming back many times: every
// session ends, the stale ones included, and none is left open on the host.
TEST(SshConsolePageTest, PushAndPopLeavesNoSessionBehind)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    const auto endpoint = bed.Ssh.PasswordEndpoint(*sshd);
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);

    for (int round = 0; round < 20; ++round) {
        QPointer<App::Framework::PageViewModel> page =
            navigator.Push(std::make_unique<SshConsoleViewModel>(endpoint, bed.Ssh.Connector, bed.Preferences));
        // Half the rounds leave mid-connect, half once connected.
        if (round % 2 == 1) {
            auto* console = static_cast<SshConsoleViewModel*>(page.data());
            ASSERT_TRUE(Tests::PumpUntil([&] { return console->HasSession(); }, 10000));
        }
        navigator.Pop();
        Tests::Pump(20);
    }
    EXPECT_TRUE(Tests::PumpUntil([&] { return Tests::SshdChildren(*sshd) == 0; }, 15000)) << Tests::SshdChildren(*sshd);
}

// A client that falls behind: the page holds its output to a few frames
// in flight, reading stops near the high mark instead of the output piling
// up in the page, and everything flows again once the client catches up.
TEST(SshConsolePageTest, FloodPausesWhileTheClientIsBehind)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    TerminalBed bed;
    SshConsoleViewModel page(bed.Ssh.PasswordEndpoint(*sshd), bed.Ssh.Connector, bed.Preferences);
    ConsoleTestClient client(page, /*acknowledge=*/false);
    Core::Async::WaitFor(page.ConnectAsync());
    ASSERT_TRUE(page.HasSession());
    Tests::Pump(300);
    client.AcknowledgeAll(); // the prompt
    const int framesBefore = client.Frames;
    const qsizetype acknowledged = client.Output.size();

    client.Type(QStringLiteral("yes\r"));
    // Everything from here on stays unacknowledged, so reading has paused
    // once the page has met the high mark (held plus shown). Waiting only for
    // the low mark left the rest of the way up to a fixed pause, which a
    // loaded machine does not always cover.
    ASSERT_TRUE(Tests::PumpUntil(
        [&] {
            return page.PendingOutputBytes() + client.Output.size() - acknowledged >=
                   SshConsoleViewModel::HighWatermark;
        },
        30000))
        << page.PendingOutputBytes() << " held, " << client.Output.size() - acknowledged << " shown";
    qsizetype held = 0;
    qsizetype shown = 0;
    ASSERT_TRUE(Tests::WaitUntilOutputStops(page, client, held, shown));
    EXPECT_LE(client.Frames - framesBefore, SshConsoleViewModel::MaxFramesInFlight);
    // One libssh read can overshoot the mark by a packet or a socket buffer, no more.
    EXPECT_LT(held + shown, SshConsoleViewModel::HighWatermark + 1024 * 1024);

    client.Acknowledge = true;
    client.AcknowledgeAll();
    // A few megabytes through sshd, libssh and the page: throughput, which a
    // sanitizer build on a loaded machine divides several times over.
    EXPECT_TRUE(Tests::PumpUntil([&] { return client.Output.size() > shown + 4 * 1024 * 1024; }, 60000))
        << "waited a minute for 4 MiB more once the client caught up; " << client.Output.size() - shown << " came";
    const QByteArray received = client.Output;
    client.Type(QStringLiteral("\x03"));
    // What arrived is the flood unchanged: joined frames neither lose nor repeat a byte.
    const qsizetype start = received.indexOf("y\r\n");
    ASSERT_GE(start, 0);
    const QByteArray flood = received.mid(start, (received.size() - start) / 3 * 3);
    EXPECT_EQ(flood.count("y\r\n"), flood.size() / 3);
}
