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
// session: while the client has MaxFramesInFlight frames not yet parsed,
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

    // The client parses one frame while the next ones are on their way, so
    // that encoding, the channel and parsing overlap. xterm.js parses in
    // slices of about a dozen milliseconds and acknowledges a frame only
    // once parsed, so what is in flight has to cover several slices and the
    // way back and forth, or its thread waits for the next frame: 4 MiB is
    // some 80 ms of parsing even on a fast machine. A frame costs the
    // channel, the client and the acknowledgement a message each, and the
    // page's thread a string as large as the frame's text; 256 KiB keeps
    // those few while one frame is still only a few milliseconds of parsing
    // (it is parsed whole, so a key typed meanwhile waits for it at most).
    static constexpr qsizetype MaxFramesInFlight = 16;
    static constexpr qsizetype MaxFrameBytes = 256 * 1024;
    // The session's reading pauses once this much output is in the page and
    // not yet parsed, and resumes once the client is down to the low mark:
    // as much as can be in flight, so that the page still holds frames
    // ready to go while the host starts sending again and a flood never
    // leaves the client idle. Both bound what a fast producer leaves in
    // memory while the page is slow.
    static constexpr qint64 HighWatermark = 8 * 1024 * 1024;
    static constexpr qint64 LowWatermark = MaxFramesInFlight * MaxFrameBytes;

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
