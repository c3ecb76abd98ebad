#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <gtest/gtest.h>

namespace Tollgard::App::Theme {
namespace {

using Tests::Grab;
using Tests::PixelAt;
using Tests::ThemedEngine;

QColor Key(QStringView key) { return PaletteColor(key); }

// Colours compare within a step or two: grabbing goes through the renderer.
void ExpectColour(const QColor& actual, const QColor& expected, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.red(), expected.red(), 2)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 2)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), 2)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
}

class StyleRenderingTests : public ::testing::Test {
protected:
    void SetUp() override { m_theme.Install(); }

    QQuickWindow* Show(const QByteArray& qml)
    {
        auto* window = qobject_cast<QQuickWindow*>(m_theme.Create(qml));
        EXPECT_NE(window, nullptr);
        return window;
    }

    template<typename T = QQuickItem>
    T* Child(QQuickWindow* window, const char* name)
    {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ThemedEngine m_theme;
};

TEST_F(StyleRenderingTests, DisabledButtonGreysInBothAppearancesAndRecoversWhenEnabled)
{
    auto* window = Show(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 200; height: 100
            Button { objectName: "button"; x: 20; y: 20; width: 120; height: 44; enabled: false }
        }
    )");
    ASSERT_NE(window, nullptr);
    auto* button = Child(window, "button");
    const QPointF inside(30, 30);

    struct Case {
        ThemeController::Mode Mode;
        bool Enabled;
        const char16_t* Background;
    };
    const Case cases[] = {
        {ThemeController::Mode::Light, false, u"Grey2"},    {ThemeController::Mode::Dark, false, u"Grey6"},
        {ThemeController::Mode::Dark, true, u"AccentDark"}, {ThemeController::Mode::Light, true, u"AccentLight"},
        {ThemeController::Mode::Light, false, u"Grey2"},
    };
    for (const auto& one : cases) {
        m_theme.Theme->setMode(one.Mode);
        button->setEnabled(one.Enabled);
        ExpectColour(PixelAt(Grab(window), inside), Key(one.Background),
                     QString::fromUtf16(one.Background).toLatin1().constData());
    }
}

TEST_F(StyleRenderingTests, SwitchingModeRecoloursAnOpenPageAndItsCardWithoutRebuildingThem)
{
    auto* window = Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Theme
        ApplicationWindow {
            width: 300; height: 200
            Page {
                objectName: "page"
                anchors.fill: parent
                Card { objectName: "card"; x: 40; y: 40; width: 200; height: 120 }
            }
        }
    )");
    ASSERT_NE(window, nullptr);
    QPointer<QQuickItem> page = Child(window, "page");
    QPointer<QQuickItem> card = Child(window, "card");

    m_theme.Theme->setMode(ThemeController::Mode::Light);
    QImage image = Grab(window);
    ExpectColour(PixelAt(image, {10, 10}), Key(u"PageBackgroundLight"), "light page");
    ExpectColour(PixelAt(image, {140, 100}), Key(u"CardBackgroundLight"), "light card");

    m_theme.Theme->setMode(ThemeController::Mode::Dark);
    image = Grab(window);
    ExpectColour(PixelAt(image, {10, 10}), Key(u"PageBackgroundDark"), "dark page");
    ExpectColour(PixelAt(image, {140, 100}), Key(u"CardBackgroundDark"), "dark card");
    // The same objects, only their bindings moved.
    EXPECT_EQ(page.data(), Child(window, "page"));
    EXPECT_EQ(card.data(), Child(window, "card"));
}

TEST_F(StyleRenderingTests, DisabledCaptionKeepsItsColourWhileDisabledEmphasisGreys)
{
    auto* window = Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Theme
        ApplicationWindow {
            width: 300; height: 200
            Column {
                CaptionLabel { objectName: "caption"; text: "caption"; enabled: false }
                EmphasisLabel { objectName: "emphasis"; text: "emphasis"; enabled: false }
                Label { objectName: "plain"; text: "plain" }
                TitleLabel { objectName: "title"; text: "title"; enabled: false }
            }
        }
    )");
    ASSERT_NE(window, nullptr);
    const auto colour = [&](const char* name) { return Child(window, name)->property("color").value<QColor>(); };
    const auto family = [&](const char* name) { return Child(window, name)->property("font").value<QFont>().family(); };
    const auto pixelSize = [&](const char* name) {
        return Child(window, name)->property("font").value<QFont>().pixelSize();
    };

    for (const bool dark : {false, true}) {
        m_theme.Theme->setMode(dark ? ThemeController::Mode::Dark : ThemeController::Mode::Light);
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_EQ(colour("caption"), dark ? Key(u"TextSecondaryDark") : Key(u"TextSecondaryLight"));
        EXPECT_EQ(colour("emphasis"), dark ? Key(u"Grey6") : Key(u"Grey3"));
        EXPECT_EQ(colour("plain"), dark ? Key(u"White") : Key(u"Black"));
        EXPECT_EQ(colour("title"), dark ? Key(u"TextPrimaryDark") : Key(u"TextPrimaryLight"));
    }
    Child(window, "emphasis")->setEnabled(true);
    EXPECT_EQ(colour("emphasis"), Key(u"White"));

    EXPECT_EQ(family("plain"), m_theme.Theme->primaryFont());
    EXPECT_EQ(family("emphasis"), m_theme.Theme->secondaryFont());
    EXPECT_EQ(pixelSize("plain"), 14);
    EXPECT_EQ(pixelSize("emphasis"), 14);
    EXPECT_EQ(pixelSize("caption"), 12);
    EXPECT_EQ(pixelSize("title"), 32);
    EXPECT_DOUBLE_EQ(Child(window, "caption")->property("font").value<QFont>().letterSpacing(), 0.5);
    EXPECT_EQ(Child(window, "plain")->property("textFormat").toInt(), static_cast<int>(Qt::PlainText));
}

TEST_F(StyleRenderingTests, CardIsRoundedWithRadiusTwelveAndInsetsItsContentBySixteen)
{
    auto* window = Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Theme
        ApplicationWindow {
            width: 300; height: 200
            Card {
                objectName: "card"; x: 50; y: 40; width: 200; height: 120
                Rectangle { objectName: "content"; anchors.fill: parent; color: "#ff00ff" }
            }
        }
    )");
    ASSERT_NE(window, nullptr);
    m_theme.Theme->setMode(ThemeController::Mode::Light);
    auto* content = Child(window, "content");
    const QPointF topLeft = content->mapToScene({0, 0});
    EXPECT_EQ(topLeft, QPointF(66, 56));
    EXPECT_EQ(content->size(), QSizeF(168, 88));

    const QImage image = Grab(window);
    // Inside the padding: card background; the content starts 16 in.
    ExpectColour(PixelAt(image, {58, 100}), Key(u"CardBackgroundLight"), "padding");
    ExpectColour(PixelAt(image, {67, 100}), QColor(0xff, 0x00, 0xff), "content");
    // The outline along a straight edge.
    ExpectColour(PixelAt(image, {150, 40}), Key(u"CardStrokeLight"), "top stroke");
    // At the very corner the rounding leaves the page (and a faint shadow)
    // showing; 12 in along the diagonal the card is filled.
    const QColor corner = PixelAt(image, {50.5, 40.5});
    EXPECT_LT(qAbs(corner.red() - Key(u"PageBackgroundLight").red()), 12) << corner.name().toStdString();
    ExpectColour(PixelAt(image, {50 + 12, 40 + 12}), Key(u"CardBackgroundLight"), "inside the corner");
    // Below the card the light shadow darkens the page a little.
    const QColor below = PixelAt(image, {150, 162});
    EXPECT_LT(below.lightness(), Key(u"PageBackgroundLight").lightness());
}

} // namespace
} // namespace Tollgard::App::Theme
