#include "app/pages/consoles/ConsoleViewModel.h"

#include <utility>

namespace Tollgard::App::Pages {

ConsoleViewModel::ConsoleViewModel(QUrl assetUrl, QObject* parent) : PageViewModel(parent), m_assetUrl(std::move(assetUrl))
{
    m_channel.registerObject(QStringLiteral("bridge"), &m_bridge);
    connect(&m_bridge, &ConsoleBridgeObject::messageFromClient, this,
            [this](const QString& message) {
                if (!m_clientAttached) {
                    m_clientAttached = true;
                    const QStringList waiting = std::exchange(m_beforeAttach, {});
                    for (const QString& earlier : waiting) {
                        Q_EMIT m_bridge.messageToClient(earlier);
                    }
                }
                OnRawMessageReceived(message);
            });
}

void ConsoleViewModel::SendToClient(const QString& message)
{
    if (m_clientAttached) {
        Q_EMIT m_bridge.messageToClient(message);
    } else {
        m_beforeAttach.append(message);
    }
}

void ConsoleViewModel::ShowStatus(const QString& text, const QColor& color)
{
    m_statusText = text;
    m_statusColor = color;
    m_statusVisible = true;
    Q_EMIT StatusChanged();
}

void ConsoleViewModel::HideStatus()
{
    if (m_statusVisible) {
        m_statusVisible = false;
        Q_EMIT StatusChanged();
    }
}

} // namespace Tollgard::App::Pages
