#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "core/async/WaitFor.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::TerminalConsoleViewModel;
using Tests::ConsoleTestClient;

namespace {

// A session whose output the test raises by hand, on the page's thread.
class ScriptedSession final : public Core::Console::ConsoleSession {
public:
    void Write(const QByteArray&) override {}
    void Resize(int, int) override {}
    void Dispose() override { CloseSilently(); }
    void Acknowledge(qint64 bytes) override { *Acknowledged += bytes; }
    void Print(const QByteArray& chunk) { Q_EMIT dataReceived(chunk); }
    qint64* Acknowledged = nullptr;
};

// A terminal page over scripted sessions, keeping what each session was
// told the client has drawn.
class ScriptedTerminalPage final : public TerminalConsoleViewModel {
public:
    explicit ScriptedTerminalPage(App::Platform::Preferences& preferences) : TerminalConsoleViewModel(preferences) {}

    QCoro::Task<> ConnectAsync() override
    {
        auto session = std::make_unique<ScriptedSession>();
        Current = session.get();
        Acknowledged.push_back(0);
        session->Acknowledged = &Acknowledged.back();
        const quint64 serial = Watch(*session);
        if (!SaidWhileConnecting.isEmpty()) {
            session->Print(SaidWhileConnecting);
        }
        Finish(std::move(session), serial, ConnectOutcome{});
        co_return;
    }

    // What the navigator does when the page stops being the visible one.
    void Leave() { OnDisappearing(); }

    ScriptedSession* Current = nullptr;
    // What the next session says before its connect has ended.
    QByteArray SaidWhileConnecting;
    // What each session was told, per connect, in order.
    std::deque<qint64> Acknowledged;
};

struct PageBed {
    QTemporaryDir Folder;
    App::Platform::Preferences Preferences{Folder.filePath(QStringLiteral("prefs.ini"))};
    ScriptedTerminalPage Page{Preferences};
};

QByteArray Chunk(int index, qsizetype size)
{
    QByteArray chunk = QByteArray::number(index).rightJustified(8, '0') + ':';
    chunk.append(QByteArray(size - chunk.size() - 1, static_cast<char>('a' + index % 26)));
    chunk.append('\n');
    return chunk;
}

} // namespace

// While the client is behind, chunks wait in the page and go out joined, in
// order, in frames no larger than the limit; typed echo with nothing in
// flight goes out at once, one frame per chunk.
TEST(TerminalOutputTest, JoinsOutputWhileTheClientIsBehindAndKeepsItsOrder)
{
    PageBed bed;
    ConsoleTestClient client(bed.Page, /*acknowledge=*/false);
    Core::Async::WaitFor(bed.Page.ConnectAsync());

    bed.Page.Current->Print("$ ");
    EXPECT_EQ(client.Frames, 1);
    client.AcknowledgeAll();

    QByteArray printed = "$ ";
    const int chunks = 400;
    for (int i = 0; i < chunks; ++i) {
        const QByteArray chunk = Chunk(i, 1000 + (i * 37) % 3000);
        printed += chunk;
        bed.Page.Current->Print(chunk);
    }
    // Frames in flight are the first chunks, one each; the rest waits.
    EXPECT_EQ(client.Frames, 1 + TerminalConsoleViewModel::MaxFramesInFlight);
    EXPECT_EQ(client.Output.size() + bed.Page.PendingOutputBytes(), printed.size());

    // The client drains frame by frame, as a slow terminal does.
    for (int round = 0; round < 1000 && client.Output.size() < printed.size(); ++round) {
        client.AcknowledgeAll();
    }
    EXPECT_EQ(client.Output, printed);
    EXPECT_EQ(bed.Page.PendingOutputBytes(), 0);
    EXPECT_LT(client.Frames, chunks / 4);
    for (const qsizetype size : client.FrameSizes) {
        EXPECT_LE(size, TerminalConsoleViewModel::MaxFrameBytes);
    }
    client.AcknowledgeAll();
    EXPECT_EQ(bed.Page.Acknowledged, std::deque<qint64>{printed.size()});
}

// What a session says before its connect has ended (a banner, the first
// prompt) is shown once it is the page's, and counted back to it: nothing
// it sent is lost, and its flow control does not stay that much behind.
TEST(TerminalOutputTest, OutputBeforeTheConnectEndedIsShown)
{
    PageBed bed;
    ConsoleTestClient client(bed.Page, /*acknowledge=*/false);
    bed.Page.SaidWhileConnecting = "Welcome to the lab\r\n$ ";
    Core::Async::WaitFor(bed.Page.ConnectAsync());
    EXPECT_EQ(client.Output, bed.Page.SaidWhileConnecting);
    client.AcknowledgeAll();
    EXPECT_EQ(bed.Page.Acknowledged, std::deque<qint64>{bed.Page.SaidWhileConnecting.size()});
}

// Acknowledgements reach the session whose output was drawn: after a
// reconnect, the frames of the session before are acknowledged without
// counting towards the new one, and what that session left waiting is
// dropped rather than shown after the new session's output.
TEST(TerminalOutputTest, AcknowledgementsCountForTheSessionTheyBelongTo)
{
    PageBed bed;
    ConsoleTestClient client(bed.Page, /*acknowledge=*/false);
    Core::Async::WaitFor(bed.Page.ConnectAsync());

    for (int i = 0; i < TerminalConsoleViewModel::MaxFramesInFlight + 3; ++i) {
        bed.Page.Current->Print(Chunk(i, 500));
    }
    const qsizetype firstInFlight = client.Output.size();
    EXPECT_EQ(bed.Page.PendingOutputBytes(), 3 * 500);

    // Leaving and coming back: a new session, while the client still draws the old frames.
    bed.Page.Leave();
    EXPECT_EQ(bed.Page.PendingOutputBytes(), 0);
    Core::Async::WaitFor(bed.Page.ConnectAsync());
    bed.Page.Current->Print("new prompt");
    EXPECT_EQ(client.Output.size(), firstInFlight); // still behind: held

    // A malformed or excessive acknowledgement changes nothing for the session.
    client.Send(QStringLiteral(R"({"t":"ack","n":-5})"));
    client.AcknowledgeAll();
    EXPECT_TRUE(client.Output.endsWith("new prompt"));
    EXPECT_EQ(client.Output.size(), firstInFlight + 10);
    client.AcknowledgeAll();
    client.Send(QStringLiteral(R"({"t":"ack","n":100000})"));
    EXPECT_EQ(bed.Page.Acknowledged, (std::deque<qint64>{0, 10}));
}
