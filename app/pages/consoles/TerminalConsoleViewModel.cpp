#include "app/pages/consoles/TerminalConsoleViewModel.h"

#include "app/pages/consoles/ConsoleWebAssets.h"
#include "app/platform/Preferences.h"
#include "core/console/ConsoleBridge.h"

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;

TerminalConsoleViewModel::TerminalConsoleViewModel(Platform::Preferences& preferences)
    : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("terminal"))), m_preferences(preferences)
{
}

void TerminalConsoleViewModel::zoomIn()
{
    Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomInScript));
}

void TerminalConsoleViewModel::zoomOut()
{
    Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomOutScript));
}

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
        if (HasSession()) {
            Session()->Resize(message->Columns, message->Rows);
        }
        break;
    case Bridge::MessageType::Acknowledge:
        if (HasSession()) {
            AcknowledgeOutput(message->Bytes);
        }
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

} // namespace Tollgard::App::Pages
