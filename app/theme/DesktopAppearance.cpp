#include "app/theme/DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace Tollgard::App::Theme {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

constexpr uint32_t PrefersDarkScheme = 1;
constexpr uint32_t PrefersLightScheme = 2;

// Settings.Read wraps the value in one variant more than ReadOne does (older
// portals only offer Read); peel every layer.
QVariant Unwrap(QVariant value)
{
    for (int depth = 0; depth < 4; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = qvariant_cast<QDBusArgument>(value);
            if (argument.currentType() != QDBusArgument::VariantType) {
                break;
            }
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    if (qApp) {
        qApp->installEventFilter(this);
    }
    m_lastDark = PrefersDark();
    if (m_bus.isConnected()) {
        // A slot taking the message itself: QtDBus refuses to match a slot of
        // (QString, QString, QDBusVariant) to this signal.
        m_bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(OnSettingChanged(QDBusMessage)));
        ReadPortal();
    }
}

bool DesktopAppearance::PrefersDark() const
{
    if (m_portalScheme == PrefersDarkScheme) {
        return true;
    }
    if (m_portalScheme == PrefersLightScheme) {
        return false;
    }
    return PaletteIsDark();
}

bool DesktopAppearance::PaletteIsDark() const
{
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return window.lightness() < 128;
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = PrefersDark();
        if (dark != m_lastDark) {
            m_lastDark = dark;
            emit Changed();
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::ReadPortal()
{
    // Asynchronous: a session bus without a portal must not hold up start-up
    // for the default D-Bus time-out.
    auto message = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, QStringLiteral("Read"));
    message << AppearanceGroup << ColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError()) {
            return;
        }
        ApplyScheme(reply.value());
    });
}

void DesktopAppearance::OnSettingChanged(const QDBusMessage& message)
{
    const auto arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == AppearanceGroup &&
        arguments[1].toString() == ColorSchemeKey) {
        ApplyScheme(arguments[2]);
    }
}

void DesktopAppearance::ApplyScheme(const QVariant& value)
{
    const QVariant scheme = Unwrap(value);
    bool ok = false;
    const uint32_t number = scheme.toUInt(&ok);
    if (!ok) {
        return;
    }
    m_portalScheme = number;
    const bool dark = PrefersDark();
    if (dark != m_lastDark) {
        m_lastDark = dark;
        emit Changed();
    }
}

} // namespace Tollgard::App::Theme
