#include "app/theme/BadgeKind.h"
#include "app/theme/PaletteTable.h"
#include "app/theme/ThemeController.h"
#include "core/async/WaitFor.h"
#include "tests/support/DbusSessionFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QuickTestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPalette>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace Tollgard::App::Theme {
namespace {

using Core::Settings::AppColorTheme;
using Mode = ThemeController::Mode;

const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal's settings interface as desktops serve it: Read answers
// the value wrapped in one variant more than the signal carries it.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    uint32_t Scheme = 0;
    int Reads = 0;

    void Announce(uint32_t scheme)
    {
        Scheme = scheme;
        auto signal = QDBusMessage::createSignal(PortalPath, SettingsInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != SettingsInterface || message.member() != QLatin1String("Read")) {
            return false;
        }
        ++Reads;
        const auto arguments = message.arguments();
        QVariant value = QString();
        if (arguments.value(0).toString() == QLatin1String("org.freedesktop.appearance") &&
            arguments.value(1).toString() == QLatin1String("color-scheme")) {
            value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(Scheme)));
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

private:
    QDBusConnection m_bus;
};

QPalette PaletteWithWindow(const QColor& window)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

class ThemeControllerTests : public ::testing::Test {
protected:
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }

    Tests::ThemedEngine m_theme;
};

TEST_F(ThemeControllerTests, AppliesTheStoredModeAndStoresAChosenOne)
{
    struct Case {
        AppColorTheme Stored;
        Mode Expected;
        bool Dark;
    };
    // A value without a name follows the system (light here: no portal and a
    // light application palette).
    QGuiApplication::setPalette(PaletteWithWindow(Qt::white));
    const Case cases[] = {{AppColorTheme::Dark, Mode::Dark, true},
                          {AppColorTheme::Light, Mode::Light, false},
                          {AppColorTheme::System, Mode::System, false},
                          {static_cast<AppColorTheme>(9), Mode::System, false}};
    for (const auto& one : cases) {
        Tests::ThemedEngine theme;
        Core::Async::WaitFor(theme.Settings->SetAppColorThemeAsync(one.Stored));
        auto* controller = theme.Install();
        SCOPED_TRACE(static_cast<int>(one.Stored));
        EXPECT_EQ(controller->mode(), one.Expected);
        EXPECT_EQ(controller->isDark(), one.Dark);
    }

    auto* controller = m_theme.Install();
    controller->chooseMode(Mode::Dark);
    EXPECT_TRUE(controller->isDark());
    EXPECT_EQ(Core::Async::WaitFor(m_theme.Settings->GetAppColorThemeAsync()), AppColorTheme::Dark);
}

TEST_F(ThemeControllerTests, WithoutAPortalTheSystemSideFollowsThePalettesWindowLightness)
{
    QGuiApplication::setPalette(PaletteWithWindow(QColor(0x20, 0x20, 0x20)));
    auto* controller = m_theme.Install();
    int changes = 0;
    QObject::connect(controller, &ThemeController::appearanceChanged, [&] { ++changes; });
    EXPECT_TRUE(controller->isDark());

    QGuiApplication::setPalette(PaletteWithWindow(QColor(0xf0, 0xf0, 0xf0)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isDark());
    EXPECT_EQ(changes, 1);

    // An explicit mode ignores the desktop.
    controller->setMode(Mode::Dark);
    QGuiApplication::setPalette(PaletteWithWindow(Qt::white));
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->isDark());
    EXPECT_EQ(changes, 2);
}

TEST_F(ThemeControllerTests, RoleColoursAndTheCardShadowFollowTheAppearance)
{
    auto* controller = m_theme.Install();
    controller->setMode(Mode::Light);
    EXPECT_EQ(controller->pageBackground(), PaletteColor(u"PageBackgroundLight"));
    EXPECT_EQ(controller->textSecondary(), PaletteColor(u"TextSecondaryLight"));
    EXPECT_EQ(controller->disabled(), PaletteColor(u"Grey3"));
    ShadowSpec* light = controller->cardShadow();
    EXPECT_EQ(light, controller->cardShadowLight());
    controller->setMode(Mode::Dark);
    EXPECT_EQ(controller->pageBackground(), PaletteColor(u"PageBackgroundDark"));
    EXPECT_EQ(controller->accent(), PaletteColor(u"AccentDark"));
    EXPECT_EQ(controller->disabled(), PaletteColor(u"Grey6"));
    EXPECT_EQ(controller->cardShadow(), controller->cardShadowDark());

    // Both shadows keep their own values whatever the appearance.
    EXPECT_DOUBLE_EQ(light->opacity(), 0.1F);
    EXPECT_DOUBLE_EQ(light->blurRadius(), 8);
    EXPECT_EQ(light->offset(), QPointF(0, 2));
    EXPECT_EQ(light->color(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(controller->cardShadowDark()->opacity(), 0.35F);
    EXPECT_DOUBLE_EQ(controller->cardShadowDark()->blurRadius(), 10);
    EXPECT_EQ(controller->cardShadowDark()->offset(), QPointF(0, 3));
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const auto [dark, light] = std::minmax(Luminance(a), Luminance(b));
    return (light + 0.05) / (dark + 0.05);
}

// Markup colours an endpoint badge by its kind: each kind its own gradient,
// the same in both appearances, and a kind without a name as a host.
TEST_F(ThemeControllerTests, BadgeGradientsByKind)
{
    auto* controller = m_theme.Install();
    auto* badge = m_theme.Create(R"(
        import QtQuick
        import Tollgard.Theme
        Item {
            property color esxiStart: Theme.badgeStartColor(BadgeKind.Esxi)
            property color esxiEnd: Theme.badgeEndColor(BadgeKind.Esxi)
        })");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("esxiStart").value<QColor>(), QColor(0x5B, 0x9B, 0xF0));
    EXPECT_EQ(badge->property("esxiEnd").value<QColor>(), QColor(0x2F, 0x5F, 0xC4));

    const BadgeKind kinds[] = {BadgeKind::Host, BadgeKind::ProxmoxVe, BadgeKind::BackupServer, BadgeKind::Esxi};
    QSet<QRgb> starts;
    for (const auto kind : kinds) {
        const auto gradient = BadgeGradientOf(kind);
        starts.insert(gradient.Start.rgb());
        EXPECT_NE(gradient.Start, gradient.End);
        for (const auto mode : {Mode::Light, Mode::Dark}) {
            controller->setMode(mode);
            EXPECT_EQ(controller->badgeStartColor(static_cast<int>(kind)), gradient.Start);
            EXPECT_EQ(controller->badgeEndColor(static_cast<int>(kind)), gradient.End);
        }
    }
    EXPECT_EQ(starts.size(), std::size(kinds));
    EXPECT_EQ(controller->badgeStartColor(42), BadgeGradientOf(BadgeKind::Host).Start);
}

TEST_F(ThemeControllerTests, EveryToneReadsOnEverySurfaceInBothAppearances)
{
    auto* controller = m_theme.Install();
    const struct {
        const char* Name;
        QColor (ThemeController::*Colour)() const;
    } surfaces[] = {
        {"page", &ThemeController::pageBackground},
        {"card", &ThemeController::cardBackground},
        {"dialog", &ThemeController::dialogBackground},
    };
    const Tone tones[] = {Tone::None, Tone::Neutral, Tone::Success, Tone::Warning, Tone::Danger, Tone::Accent};
    for (const auto mode : {Mode::Light, Mode::Dark}) {
        controller->setMode(mode);
        for (const auto& surface : surfaces) {
            for (const auto tone : tones) {
                const QColor text = controller->ToneColor(tone);
                const QColor background = (controller->*surface.Colour)();
                EXPECT_GE(Contrast(text, background), 4.5)
                    << surface.Name << (mode == Mode::Dark ? " dark " : " light ") << static_cast<int>(tone) << " "
                    << text.name().toStdString() << " on " << background.name().toStdString();
            }
        }
    }
    // The marks keep the palette's own colours; text takes its shade.
    controller->setMode(Mode::Light);
    EXPECT_EQ(controller->success(), PaletteColor(u"SuccessLight"));
    EXPECT_NE(controller->ToneColor(Tone::Success), controller->success());
    // A tone without a name reads as neutral.
    EXPECT_EQ(controller->toneColor(42, false), controller->ToneColor(Tone::Neutral));
}

// The in-window dialog stands out from the shaded page behind it in both
// appearances: its edge reads at 3:1 or more against that page, as a
// control's outline must.
TEST_F(ThemeControllerTests, DialogsStandOutFromTheShadedPage)
{
    auto* controller = m_theme.Install();
    for (const auto mode : {Mode::Light, Mode::Dark}) {
        controller->setMode(mode);
        const QColor page = controller->pageBackground();
        const QColor dim = controller->dialogDim();
        const double keep = 1.0 - dim.alphaF();
        const QColor shaded = QColor::fromRgbF(static_cast<float>(page.redF() * keep + dim.redF() * dim.alphaF()),
                                               static_cast<float>(page.greenF() * keep + dim.greenF() * dim.alphaF()),
                                               static_cast<float>(page.blueF() * keep + dim.blueF() * dim.alphaF()));
        EXPECT_GE(Contrast(controller->dialogStroke(), shaded), 3.0) << (mode == Mode::Dark ? "dark" : "light");
        EXPECT_GT(Contrast(controller->dialogBackground(), shaded), Contrast(controller->cardBackground(), page))
            << (mode == Mode::Dark ? "dark" : "light");
    }
}

TEST_F(ThemeControllerTests, SystemModeReadsTheDesktopPortalAndFollowsItsAnnouncements)
{
    TOLLGARD_REQUIRE_PEER(Tests::DbusSessionFixture);
    auto bus = Tests::DbusSessionFixture::Start();
    ASSERT_TRUE(bus);
    auto portalBus = QDBusConnection::connectToBus(bus->Address(), QStringLiteral("tollgard-fake-portal"));
    auto appBus = QDBusConnection::connectToBus(bus->Address(), QStringLiteral("tollgard-app"));
    ASSERT_TRUE(portalBus.isConnected());
    ASSERT_TRUE(appBus.isConnected());
    FakeSettingsPortal portal(portalBus);
    portal.Scheme = 1; // prefers dark
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(portalBus.registerVirtualObject(PortalPath, &portal));

    // The desktop says dark although the palette is light.
    QGuiApplication::setPalette(PaletteWithWindow(Qt::white));
    {
        ThemeController controller(nullptr, appBus, {});
        EXPECT_FALSE(controller.isDark()); // the answer comes asynchronously
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.isDark(); }, 5000));
        EXPECT_EQ(portal.Reads, 1);

        portal.Announce(2); // prefers light
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isDark(); }, 5000));
        portal.Announce(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.isDark(); }, 5000));
        // "No preference" hands the decision back to the palette.
        portal.Announce(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isDark(); }, 5000));
        // An explicit mode ignores the desktop: once the announcement has
        // arrived, the window stays light.
        controller.setMode(Mode::Light);
        portal.Announce(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.systemIsDark(); }, 5000));
        EXPECT_FALSE(controller.isDark());
    }
    portalBus.unregisterObject(PortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("tollgard-fake-portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tollgard-app"));
}

} // namespace
} // namespace Tollgard::App::Theme
