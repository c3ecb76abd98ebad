#include "app/pages/consoles/ConsoleViewModel.h"

#include "app/localization/AppStrings.h"

#include <utility>

namespace Tollgard::App::Pages {

using Localization::AppStrings;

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

void ConsoleViewModel::ShowConnecting()
{
    ShowStatus(AppStrings::Get(QStringLiteral("console.connecting")), NeutralColor());
}

void ConsoleViewModel::ShowClosed()
{
    ShowStatus(AppStrings::Get(QStringLiteral("console.closed")), NeutralColor());
}

void ConsoleViewModel::ShowFailure(const std::optional<QString>& message, bool mismatch)
{
    QString text = message.value_or(QString());
    if (text.isEmpty()) {
        text = AppStrings::Get(QStringLiteral("console.failed"));
    }
    ShowStatus(text, mismatch ? MismatchColor() : FailureColor());
}

} // namespace Tollgard::App::Pages
