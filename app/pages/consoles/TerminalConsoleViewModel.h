#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"

#include <deque>

namespace Tollgard::App::Platform {
class Preferences;
}

namespace Tollgard::App::Pages {

// What the two terminal pages (SSH, Proxmox container) share: the terminal
// web client, its messages (typed text, size, font size), the font-size
// preference and zooming.
//
// Output reaches the client in order, but not one frame per chunk of the
// session: while the client has MaxFramesInFlight frames not yet drawn,
// further chunks are joined here and go out, up to MaxFrameBytes a frame,
// as acknowledgements come back. A shell that floods the terminal thus
// costs hundreds of frames instead of one per SSH packet (each costs the
// channel, the client and the acknowledgement a message of their own);
// typed echo, with nothing in flight, still goes out at once. What waits
// here counts towards the session's flow control like what the client holds.
class TerminalConsoleViewModel : public ConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A terminal page's base")

public:
    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/TerminalConsolePage.qml"));
    }

    // The client draws one frame while the next ones are on their way, so
    // that encoding, the channel and drawing overlap; frames stay small
    // enough that neither side is busy long with one (a frame of 128 KiB
    // is a few milliseconds of xterm's parsing).
    static constexpr qsizetype MaxFramesInFlight = 8;
    static constexpr qsizetype MaxFrameBytes = 128 * 1024;
    // The session's reading pauses once this much output is in the page and
    // not yet drawn, and resumes once the client is down to the low mark:
    // still about twenty milliseconds of drawing, which covers the time the
    // host takes to send again, so a flood does not leave the client idle.
    static constexpr qint64 HighWatermark = 2 * 1024 * 1024;
    static constexpr qint64 LowWatermark = 1024 * 1024;

    // Output of the current session held back while the client is behind.
    qsizetype PendingOutputBytes() const
    {
        return m_pendingSerial == CurrentSessionSerial() ? m_pendingOutput.size() : 0;
    }

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();

protected:
    explicit TerminalConsoleViewModel(Platform::Preferences& preferences);

    void OnRawMessageReceived(const QString& message) override;
    void OnSessionOutput(const QByteArray& data) override;
    // A new session takes the size the client last reported (it reports
    // once when it loads, often before any session exists), instead of
    // keeping the size it was opened with.
    void OnSessionStarted() override;

private:
    struct FrameInFlight {
        quint64 SessionSerial = 0;
        qint64 Unacknowledged = 0;
    };

    void OnClientAcknowledged(qint64 bytes);
    void SendPendingOutput();

    Platform::Preferences& m_preferences;
    std::optional<std::pair<int32_t, int32_t>> m_clientSize;
    QByteArray m_pendingOutput;
    quint64 m_pendingSerial = 0;
    // Oldest first, as the client acknowledges them.
    std::deque<FrameInFlight> m_framesInFlight;
};

} // namespace Tollgard::App::Pages
