#include "app/pages/consoles/TerminalConsoleViewModel.h"

#include "app/pages/consoles/ConsoleWebAssets.h"
#include "app/platform/Preferences.h"
#include "core/console/ConsoleBridge.h"

#include <algorithm>
#include <utility>

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;

TerminalConsoleViewModel::TerminalConsoleViewModel(Platform::Preferences& preferences)
    : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("terminal"))), m_preferences(preferences)
{
}

void TerminalConsoleViewModel::zoomIn() { Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomInScript)); }

void TerminalConsoleViewModel::zoomOut() { Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomOutScript)); }

void TerminalConsoleViewModel::OnRawMessageReceived(const QString& text)
{
    const auto message = Bridge::Read(text);
    if (!message) {
        return;
    }
    switch (message->Type) {
    case Bridge::MessageType::Data:
        if (HasSession()) {
            Session()->WriteText(message->Payload);
        }
        break;
    case Bridge::MessageType::Resize:
        m_clientSize = std::pair{message->Columns, message->Rows};
        if (HasSession()) {
            Session()->Resize(message->Columns, message->Rows);
        }
        break;
    case Bridge::MessageType::Acknowledge:
        OnClientAcknowledged(message->Bytes);
        break;
    case Bridge::MessageType::FontSize:
        try {
            m_preferences.SetInt32(QString::fromLatin1(Bridge::TerminalFontSizeKey), message->Size);
        } catch (const Platform::PreferencesError&) {
            // The size stays what it was; the terminal shows the new one anyway.
        }
        break;
    case Bridge::MessageType::TerminalReady: {
        const QString key = QString::fromLatin1(Bridge::TerminalFontSizeKey);
        std::optional<int32_t> stored;
        if (m_preferences.Contains(key)) {
            stored = m_preferences.GetInt32(key, Bridge::DefaultFontSize);
        }
        SendToClient(Bridge::FontSizeReply(stored));
        break;
    }
    default:
        break;
    }
}

void TerminalConsoleViewModel::OnSessionStarted()
{
    if (m_clientSize) {
        Session()->Resize(m_clientSize->first, m_clientSize->second);
    }
}

void TerminalConsoleViewModel::OnSessionOutput(const QByteArray& data)
{
    const quint64 serial = CurrentSessionSerial();
    if (m_pendingSerial != serial) {
        // Left over from a session that is gone.
        m_pendingOutput.clear();
        m_pendingSerial = serial;
    }
    m_pendingOutput += data;
    SendPendingOutput();
}

void TerminalConsoleViewModel::OnClientAcknowledged(qint64 bytes)
{
    // Acknowledgements come in the order the frames went out; only what
    // belongs to the current session is handed on to it (an earlier
    // session's frames may still be drawn after a reconnect).
    qint64 current = 0;
    while (bytes > 0 && !m_framesInFlight.empty()) {
        FrameInFlight& frame = m_framesInFlight.front();
        const qint64 taken = std::min(bytes, frame.Unacknowledged);
        frame.Unacknowledged -= taken;
        bytes -= taken;
        if (frame.SessionSerial == CurrentSessionSerial()) {
            current += taken;
        }
        if (frame.Unacknowledged == 0) {
            m_framesInFlight.pop_front();
        }
    }
    if (current > 0 && HasSession()) {
        Session()->Acknowledge(current);
    }
    SendPendingOutput();
}

void TerminalConsoleViewModel::SendPendingOutput()
{
    while (!m_pendingOutput.isEmpty() && std::cmp_less(m_framesInFlight.size(), MaxFramesInFlight)) {
        if (m_pendingSerial != CurrentSessionSerial()) {
            m_pendingOutput.clear();
            return;
        }
        QByteArray output;
        if (m_pendingOutput.size() > MaxFrameBytes) {
            output = m_pendingOutput.first(MaxFrameBytes);
            m_pendingOutput.remove(0, MaxFrameBytes);
        } else {
            output = std::exchange(m_pendingOutput, {});
        }
        // Counted before it is sent: a client may acknowledge from within the send.
        m_framesInFlight.push_back({m_pendingSerial, output.size()});
        SendToClient(Bridge::DataFrame(output));
    }
}

} // namespace Tollgard::App::Pages
