#include "app/platform/WindowLifecycle.h"

#include <QGuiApplication>

namespace Tollgard::App::Platform {

void WindowLifecycle::Watch(QWindow* window)
{
    m_window = window;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WindowLifecycle::OnApplicationStateChanged);
    connect(window, &QWindow::visibilityChanged, this, &WindowLifecycle::OnVisibilityChanged);
    OnApplicationStateChanged(QGuiApplication::applicationState());
}

void WindowLifecycle::OnApplicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    SetCover(!active);
    if (active && !m_active) {
        m_active = true;
        m_stopped = false;
        Q_EMIT Activated();
    } else if (!active) {
        m_active = false;
    }
}

void WindowLifecycle::OnVisibilityChanged(QWindow::Visibility visibility)
{
    const bool gone = visibility == QWindow::Minimized || visibility == QWindow::Hidden;
    if (gone && !m_stopped) {
        m_stopped = true;
        Q_EMIT Stopped();
    }
}

void WindowLifecycle::SetCover(bool shown)
{
    if (shown != m_coverShown) {
        m_coverShown = shown;
        Q_EMIT PrivacyCoverChanged();
    }
}

} // namespace Tollgard::App::Platform
