#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/consoles/ConsoleBridgeObject.h"

#include <QColor>
#include <QQmlWebChannel>
#include <QUrl>

#include <optional>

namespace Tollgard::App::Pages {

// What every console page shares: the status line, the web client's asset,
// the web channel with the one bridge object, and the script requests the
// view runs in its web view.
class ConsoleViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A console page's base")
    Q_PROPERTY(QString statusText READ StatusText NOTIFY StatusChanged)
    Q_PROPERTY(QColor statusColor READ StatusColor NOTIFY StatusChanged)
    Q_PROPERTY(bool statusVisible READ IsStatusVisible NOTIFY StatusChanged)
    Q_PROPERTY(QUrl assetUrl READ AssetUrl CONSTANT)
    Q_PROPERTY(QQmlWebChannel* webChannel READ WebChannel CONSTANT)

public:
    // Fixed status colours, the same in light and dark.
    static QColor NeutralColor() { return QColor(0x8e, 0x8e, 0x93); }
    static QColor FailureColor() { return QColor(0xd6, 0x45, 0x45); }
    static QColor MismatchColor() { return QColor(0xe0, 0x8a, 0x00); }

    explicit ConsoleViewModel(QUrl assetUrl, QObject* parent = nullptr);

    QString StatusText() const { return m_statusText; }
    QColor StatusColor() const { return m_statusColor; }
    bool IsStatusVisible() const { return m_statusVisible; }
    QUrl AssetUrl() const { return m_assetUrl; }
    QQmlWebChannel* WebChannel() { return &m_channel; }
    ConsoleBridgeObject* Bridge() { return &m_bridge; }

    void ShowStatus(const QString& text, const QColor& color);
    void HideStatus();
    void ShowConnecting();
    void ShowClosed();
    // The failure's own message, or the default text, in the failure or the mismatch colour.
    void ShowFailure(const std::optional<QString>& message, bool mismatch);

Q_SIGNALS:
    void StatusChanged();
    // The view evaluates the script in its web view; the result is not read.
    void scriptRequested(const QString& script);

protected:
    // Until the client has said anything, its page may still be loading and
    // not yet listening on the channel: what is sent meanwhile waits here
    // (a VNC server speaks first, a shell prints its prompt at once).
    void SendToClient(const QString& message);
    virtual void OnRawMessageReceived(const QString& message) = 0;

    // Each new session gets a serial; events of any session but the current
    // one are dropped (queued ones may still arrive after it was disposed).
    quint64 NextSessionSerial() { return ++m_sessionSerial; }
    bool IsCurrentSession(quint64 serial) const { return serial != 0 && serial == m_currentSerial; }
    void SetCurrentSession(quint64 serial) { m_currentSerial = serial; }

    // Bumped on disappearing, so an attempt that finishes later disposes its
    // own session instead of keeping it on a page nobody sees.
    Framework::Generation m_connects{PageLifetime()};

private:
    QUrl m_assetUrl;
    QString m_statusText;
    QColor m_statusColor = NeutralColor();
    bool m_statusVisible = false;
    ConsoleBridgeObject m_bridge;
    bool m_clientAttached = false;
    QStringList m_beforeAttach;
    quint64 m_sessionSerial = 0;
    quint64 m_currentSerial = 0;
    QQmlWebChannel m_channel;
};

} // namespace Tollgard::App::Pages
