#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace Tollgard::App::Theme {

// Whether the desktop prefers a dark appearance. Qt 6.4 has no colour-scheme
// API, so the freedesktop settings portal is asked (org.freedesktop.appearance
// color-scheme: 1 dark, 2 light, 0 no preference) and followed while it
// announces changes. Without a portal answer, or with "no preference", the
// lightness of the application palette's window colour decides.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(QDBusConnection bus, QObject* parent = nullptr);

    bool PrefersDark() const;
    // The portal's last answer: nullopt until it answered (or when it is
    // missing), otherwise the color-scheme value.
    std::optional<uint32_t> PortalScheme() const { return m_portalScheme; }

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OnSettingChanged(const QDBusMessage& message);

private:
    void ReadPortal();
    void ApplyScheme(const QVariant& value);
    bool PaletteIsDark() const;

    QDBusConnection m_bus;
    std::optional<uint32_t> m_portalScheme;
    bool m_lastDark = false;
};

} // namespace Tollgard::App::Theme
