#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Tollgard::App::Controls {
namespace {

using Theme::PaletteColor;
using Theme::ThemeController;

class BottomTabBarTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_theme.Install();
        m_theme.Theme->setMode(ThemeController::Mode::Light);
        m_window = qobject_cast<QQuickWindow*>(m_theme.Create(R"(
            import QtQuick
            import Tollgard.Controls
            Window {
                width: 420; height: 120
                BottomTabBar { objectName: "bar"; anchors.horizontalCenter: parent.horizontalCenter; y: 20 }
            }
        )"));
        ASSERT_NE(m_window, nullptr);
        m_bar = m_window->findChild<QQuickItem*>(QStringLiteral("bar"));
        ASSERT_NE(m_bar, nullptr);
    }

    QQuickItem* Named(const char* name) { return m_bar->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    // The colour of every text in a segment (icon and caption).
    QList<QColor> TextColours(const char* segment)
    {
        QList<QColor> colours;
        for (auto* child : Named(segment)->findChildren<QQuickItem*>()) {
            if (QByteArray(child->metaObject()->className()).startsWith("QQuickText")) {
                colours.append(child->property("color").value<QColor>());
            }
        }
        return colours;
    }

    void Tap(QQuickItem* item, QPointF local)
    {
        // Apart in time, so two taps never count as one double tap.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint(), 10);
        QTest::qWait(400);
    }

    Tests::ThemedEngine m_theme;
    QQuickWindow* m_window = nullptr;
    QQuickItem* m_bar = nullptr;
};

TEST_F(BottomTabBarTests, HighlightsOnlyTheActiveSegmentAndNeverTheSearchButton)
{
    const QColor accent = PaletteColor(u"AccentLight");
    const QColor secondary = PaletteColor(u"TextSecondaryLight");
    const auto expect = [&](const char* segment, const QColor& colour) {
        const auto colours = TextColours(segment);
        ASSERT_FALSE(colours.isEmpty()) << segment;
        for (const auto& one : colours) {
            EXPECT_EQ(one, colour) << segment;
        }
    };
    struct Case {
        int ActiveTab;
        const char* Highlighted;
    };
    // A fresh bar shows the dashboard; a value outside 0..2 highlights nothing.
    const Case cases[] = {
        {-1, nullptr}, {1, "toolsSegment"}, {2, "settingsSegment"}, {7, nullptr}, {0, "dashboardSegment"}};
    expect("dashboardSegment", accent);
    for (const auto& one : cases) {
        if (one.ActiveTab >= 0) {
            m_bar->setProperty("activeTab", one.ActiveTab);
        }
        SCOPED_TRACE(one.ActiveTab);
        for (const char* segment : {"dashboardSegment", "toolsSegment", "settingsSegment"}) {
            const bool active = one.Highlighted && qstrcmp(one.Highlighted, segment) == 0;
            const bool fresh = one.ActiveTab < 0 && qstrcmp(segment, "dashboardSegment") == 0;
            expect(segment, active || fresh ? accent : secondary);
        }
        expect("searchButton", secondary);
    }

    // The dark appearance swaps the pairs and keeps the highlight.
    m_bar->setProperty("activeTab", 1);
    m_theme.Theme->setMode(ThemeController::Mode::Dark);
    expect("toolsSegment", PaletteColor(u"AccentDark"));
    expect("dashboardSegment", PaletteColor(u"TextSecondaryDark"));
    expect("searchButton", PaletteColor(u"TextSecondaryDark"));
}

TEST_F(BottomTabBarTests, TappingAnywhereInASegmentRaisesItsSignalOnceAndChangesNothing)
{
    QSignalSpy dashboard(m_bar, SIGNAL(dashboardRequested()));
    QSignalSpy tools(m_bar, SIGNAL(toolsRequested()));
    QSignalSpy settings(m_bar, SIGNAL(settingsRequested()));
    QSignalSpy search(m_bar, SIGNAL(searchRequested()));

    auto* toolsSegment = Named("toolsSegment");
    EXPECT_EQ(toolsSegment->size(), QSizeF(84, 48));
    // A corner of the segment, away from its icon and caption.
    Tap(toolsSegment, {2, 46});
    Tap(Named("settingsSegment"), {42, 24});
    Tap(Named("searchButton"), {30, 30});

    EXPECT_EQ(dashboard.count(), 0);
    EXPECT_EQ(tools.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(m_bar->property("activeTab").toInt(), 0);
}

// By keyboard: Tab reaches the three segments and the search button in that
// order, each with its focus mark; Left and Right move along the bar; Enter,
// Return and Space press the focused one. Screen readers find each by role
// and name, the active segment as selected.
TEST_F(BottomTabBarTests, KeyboardReachesAndPressesEverySegmentAndTheSearchButton)
{
    QSignalSpy tools(m_bar, SIGNAL(toolsRequested()));
    QSignalSpy settings(m_bar, SIGNAL(settingsRequested()));
    QSignalSpy search(m_bar, SIGNAL(searchRequested()));
    const char* order[] = {"dashboardSegment", "toolsSegment", "settingsSegment", "searchButton"};
    const auto focusRing = [&](const char* name) {
        for (auto* child : Named(name)->findChildren<QQuickItem*>()) {
            if (child->objectName() == QLatin1String("focusRing")) {
                return child;
            }
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    for (const char* name : order) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        ASSERT_TRUE(Named(name)->hasActiveFocus()) << name;
        ASSERT_NE(focusRing(name), nullptr) << name;
        EXPECT_TRUE(focusRing(name)->isVisible()) << name;
    }
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(search.count(), 1);
    QTest::keyClick(m_window, Qt::Key_Left);
    EXPECT_TRUE(Named("settingsSegment")->hasActiveFocus());
    EXPECT_FALSE(focusRing("searchButton")->isVisible());
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_EQ(settings.count(), 1);
    QTest::keyClick(m_window, Qt::Key_Left);
    QTest::keyClick(m_window, Qt::Key_Enter);
    EXPECT_EQ(tools.count(), 1);
    QTest::keyClick(m_window, Qt::Key_Right);
    QTest::keyClick(m_window, Qt::Key_Right);
    EXPECT_TRUE(Named("searchButton")->hasActiveFocus());

    struct Expected {
        const char* item;
        QAccessible::Role role;
        const char* name;
    };
    const Expected accessible[] = {{"dashboardSegment", QAccessible::PageTab, "Dashboard"},
                                   {"toolsSegment", QAccessible::PageTab, "Tools"},
                                   {"settingsSegment", QAccessible::PageTab, "Settings"},
                                   {"searchButton", QAccessible::Button, "Search"}};
    for (const auto& one : accessible) {
        auto* node = QAccessible::queryAccessibleInterface(Named(one.item));
        ASSERT_NE(node, nullptr) << one.item;
        EXPECT_EQ(node->role(), one.role) << one.item;
        EXPECT_EQ(node->text(QAccessible::Name), QLatin1String(one.name)) << one.item;
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(Named("dashboardSegment"))->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(Named("toolsSegment"))->state().selected);
}

TEST_F(BottomTabBarTests, MeasuresAPillOf272By60BesideASixtyPixelSearchCircle)
{
    EXPECT_EQ(m_bar->implicitWidth(), 360);
    EXPECT_EQ(m_bar->implicitHeight(), 68);
    EXPECT_EQ(Named("searchButton")->size(), QSizeF(60, 60));
}

} // namespace
} // namespace Tollgard::App::Controls
