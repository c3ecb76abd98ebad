#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQmlIntegration>

namespace Tollgard::App::Platform {

// The window's lifecycle as the application object wants it. Stopped: the
// window was minimised or hidden (quitting is handled by the shutdown path,
// which awaits its work). Activated: the application became active again.
// A focus change between windows is neither. The privacy cover is up while
// the application is not active, so a task switcher or screen share never
// shows its content.
class WindowLifecycle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(bool privacyCoverShown READ IsPrivacyCoverShown NOTIFY PrivacyCoverChanged)

public:
    using QObject::QObject;

    // Follows the application's state and this window's visibility.
    void Watch(QWindow* window);

    bool IsPrivacyCoverShown() const { return m_coverShown; }

    // The inputs Watch connects; public so tests can drive them.
    void OnApplicationStateChanged(Qt::ApplicationState state);
    void OnVisibilityChanged(QWindow::Visibility visibility);

Q_SIGNALS:
    void Stopped();
    void Activated();
    void PrivacyCoverChanged();

private:
    void SetCover(bool shown);

    QPointer<QWindow> m_window;
    bool m_coverShown = false;
    bool m_stopped = false;
    bool m_active = false;
};

} // namespace Tollgard::App::Platform
