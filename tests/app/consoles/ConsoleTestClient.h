#pragma once

#include "app/framework/Navigator.h"
#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/console/ConsoleBridge.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshdFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tollgard::Tests {

// Stands in for the web client on a console page's bridge: keeps what the
// page sent, joins the data frames, and (unless told not to) acknowledges
// each frame the way the terminal client does once it has drawn it.
class ConsoleTestClient {
public:
    explicit ConsoleTestClient(App::Pages::ConsoleViewModel& page, bool acknowledge = true)
        : Acknowledge(acknowledge), m_page(page)
    {
        m_connection = QObject::connect(
            page.Bridge(), &App::Pages::ConsoleBridgeObject::messageToClient, [this](const QString& message) {
                Messages.append(message);
                const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
                if (object.value("t").toString() != "o") {
                    return;
                }
                const QByteArray bytes = QByteArray::fromBase64(object.value("d").toString().toLatin1());
                Output += bytes;
                FrameSizes.append(bytes.size());
                ++Frames;
                if (Acknowledge) {
                    AcknowledgeAll();
                }
            });
        // A loaded client says something first; the page holds its output until then.
        Send(QStringLiteral(R"({"t":"hello"})"));
    }
    ~ConsoleTestClient() { QObject::disconnect(m_connection); }

    void Send(const QString& message) { m_page.Bridge()->postMessage(message); }
    void Type(const QString& text)
    {
        Send(QString::fromUtf8(QJsonDocument(QJsonObject{{"t", "data"}, {"d", text}}).toJson(QJsonDocument::Compact)));
    }
    bool WaitForOutput(const QByteArray& text, int milliseconds = 30000)
    {
        return PumpUntil([&] { return Output.contains(text); }, milliseconds);
    }

    // Acknowledges everything received so far that it has not acknowledged
    // (the page may send more from within).
    void AcknowledgeAll()
    {
        const qsizetype received = Output.size();
        if (received > m_acknowledged) {
            const qsizetype drawn = received - m_acknowledged;
            m_acknowledged = received;
            Send(QStringLiteral(R"({"t":"ack","n":%1})").arg(drawn));
        }
    }

    bool Acknowledge;
    QStringList Messages;
    QByteArray Output;
    QList<qsizetype> FrameSizes;
    int Frames = 0;

private:
    App::Pages::ConsoleViewModel& m_page;
    QMetaObject::Connection m_connection;
    qsizetype m_acknowledged = 0;
};

// A navigator with one empty root page, for pushing and popping a console.
class EmptyRootPage final : public App::Framework::PageViewModel {
public:
    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/root.qml")); }
};

inline App::Framework::Navigator MakeNavigator()
{
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<EmptyRootPage>());
    return App::Framework::Navigator(std::move(roots));
}

// Session processes the server has forked (one per connection).
inline int SshdChildren(const SshdFixture& sshd)
{
    QFile pidFile(QDir(sshd.Directory()).filePath(QStringLiteral("sshd.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray parent = pidFile.readAll().trimmed();
    int children = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == parent) {
                ++children;
            }
        }
    }
    return children;
}

// Once a flood to a client that acknowledges nothing has met the high mark,
// chunks read before the pause may still be on their way to the page (a
// loaded machine can hold the reading thread back a while): waits until
// neither what the page holds nor what the client was shown has moved for a
// whole second, and gives both. Reading that never paused would move on for
// good, which the minute's bound catches.
template<typename Page>
::testing::AssertionResult WaitUntilOutputStops(const Page& page, const ConsoleTestClient& client, qsizetype& held,
                                                qsizetype& shown)
{
    held = -1;
    shown = -1;
    QElapsedTimer still;
    const bool stopped = PumpUntil(
        [&] {
            if (page.PendingOutputBytes() != held || client.Output.size() != shown) {
                held = page.PendingOutputBytes();
                shown = client.Output.size();
                still.start();
            }
            return still.elapsed() >= 1000;
        },
        60000);
    if (stopped) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited a minute for the output to stop for a second: "
                                         << page.PendingOutputBytes() << " held, " << client.Output.size() << " shown";
}

} // namespace Tollgard::Tests
