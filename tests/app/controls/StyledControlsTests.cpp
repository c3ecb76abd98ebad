#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace Tollgard::App::Controls {
namespace {

using Theme::PaletteColor;
using Mode = Theme::ThemeController::Mode;

// The controls Qt Quick has no style slot for (borders, boxes, shadows, the
// pickers, the search fields, the bars of navigation and tabbed pages), the
// slider and page indicator of the style, and the shell's bar colours: their
// colours in each state and appearance, their sizes, and how they answer
// the keyboard.
class StyledControlsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_theme.Install();
        m_theme.Theme->setMode(Mode::Light);
        m_root = qobject_cast<QQuickWindow*>(m_theme.Create(R"(
            import QtQuick
            import QtQuick.Controls
            import Tollgard.Theme
            import Tollgard.Controls
            ApplicationWindow {
                id: window
                width: 500; height: 900
                property alias border: border
                property alias box: box
                property alias glow: glow
                property alias swipe: swipe
                property alias refresh: refresh
                property alias datePicker: datePicker
                property alias timePicker: timePicker
                property alias search: search
                property alias handler: handler
                property alias navigation: navigation
                property alias tabbed: tabbed
                property alias slider: slider
                property alias pages: pages
                property alias picker: picker
                Column {
                    Border { id: border; width: 40; height: 20 }
                    Box { id: box; width: 20; height: 20 }
                    Item { width: 20; height: 20; Shadow { id: glow } }
                    SwipeItem { id: swipe; text: "Delete" }
                    RefreshView { id: refresh; width: 100; height: 60; Text { text: "row" } }
                    DatePicker { id: datePicker; date: new Date(2026, 11, 30); maximumDate: new Date(2027, 0, 2) }
                    TimePicker { id: timePicker; hours: 23; minutes: 59 }
                    SearchBar { id: search; placeholderText: "Search" }
                    SearchHandler { id: handler; placeholderText: "Find" }
                    NavigationPage { id: navigation; title: "Node"; width: 200; height: 80 }
                    TabbedPage {
                        id: tabbed; width: 200; height: 80
                        Page { title: "One" }
                        Page { title: "Two" }
                    }
                    Slider { id: slider; value: 0.5 }
                    PageIndicator { id: pages; count: 3; currentIndex: 1 }
                    ComboBox { id: picker; model: ["one"] }
                }
                function probe() {
                    return {
                        borderStroke: border.strokeColor,
                        box: box.color,
                        swipe: swipe.backgroundColor,
                        refresh: refresh.refreshColor,
                        dateText: datePicker.textColor,
                        timeText: timePicker.textColor,
                        searchText: search.textColor,
                        searchHint: search.placeholderColor,
                        searchCancel: search.cancelButtonColor,
                        handlerText: handler.color,
                        handlerHint: handler.placeholderTextColor,
                        navigationBar: navigation.barBackgroundColor,
                        navigationText: navigation.barTextColor,
                        navigationIcon: navigation.iconColor,
                        tabbedBar: tabbed.barBackgroundColor,
                        tabbedText: tabbed.barTextColor,
                        tabbedUnselected: tabbed.unselectedTabColor,
                        tabbedSelected: tabbed.selectedTabColor,
                        sliderValue: slider.valueTrackColor,
                        sliderRest: slider.restTrackColor,
                        sliderThumb: slider.thumbColor,
                        pagesMark: pages.indicatorColor,
                        pagesCurrent: pages.selectedIndicatorColor,
                        pickerTitle: picker.titleColor,
                        shellBackground: window.shellBackgroundColor,
                        shellDisabled: window.shellDisabledColor,
                        shellUnselected: window.shellUnselectedColor,
                        tabBarForeground: window.tabBarForegroundColor,
                        tabBarUnselected: window.tabBarUnselectedColor
                    }
                }
            }
        )"));
        ASSERT_NE(m_root, nullptr);
    }

    QColor Probe(const char* name)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_root, "probe", Q_RETURN_ARG(QVariant, result));
        return result.toMap().value(QString::fromLatin1(name)).value<QColor>();
    }

    QQuickItem* Control(const char* name) { return m_root->property(name).value<QQuickItem*>(); }

    void Press(QQuickItem* item, Qt::Key key)
    {
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_root, key);
    }

    Tests::ThemedEngine m_theme;
    QQuickWindow* m_root = nullptr;
};

TEST_F(StyledControlsTests, ColoursFollowTheAppearanceAndTheDisabledState)
{
    struct Case {
        const char* Probe;
        const char* Control; // null: no disabled look checked
        const char16_t* Light;
        const char16_t* Dark;
        const char16_t* DisabledLight;
        const char16_t* DisabledDark;
    };
    const Case cases[] = {
        {"borderStroke", nullptr, u"Grey2", u"Grey5", nullptr, nullptr},
        {"box", nullptr, u"Grey8", u"Grey2", nullptr, nullptr},
        {"swipe", nullptr, u"White", u"Black", nullptr, nullptr},
        // A refresh view and a page indicator have no disabled look.
        {"refresh", "refresh", u"Grey7", u"Grey2", u"Grey7", u"Grey2"},
        {"pagesMark", "pages", u"Grey2", u"Grey5", u"Grey2", u"Grey5"},
        {"pagesCurrent", "pages", u"Grey8", u"Grey1", u"Grey8", u"Grey1"},
        // The date picker dims to its own pair, not the usual one.
        {"dateText", "datePicker", u"Grey7", u"White", u"Grey2", u"Grey5"},
        {"timeText", "timePicker", u"Grey7", u"White", u"Grey3", u"Grey6"},
        {"searchText", "search", u"Grey7", u"White", u"Grey3", u"Grey6"},
        {"searchHint", "search", u"Grey5", u"Grey5", u"Grey3", u"Grey6"},
        // The cancel button keeps its colour while the bar is disabled.
        {"searchCancel", "search", u"Grey5", u"Grey5", u"Grey5", u"Grey5"},
        {"handlerText", "handler", u"Grey7", u"White", u"Grey3", u"Grey6"},
        {"handlerHint", "handler", u"Grey5", u"Grey5", u"Grey3", u"Grey6"},
        {"navigationBar", nullptr, u"PageBackgroundLight", u"PageBackgroundDark", nullptr, nullptr},
        {"navigationText", nullptr, u"TextPrimaryLight", u"TextPrimaryDark", nullptr, nullptr},
        {"navigationIcon", nullptr, u"TextPrimaryLight", u"TextPrimaryDark", nullptr, nullptr},
        {"tabbedBar", nullptr, u"White", u"Grey8", nullptr, nullptr},
        {"tabbedText", nullptr, u"Fuchsia", u"White", nullptr, nullptr},
        // In the dark the unselected tab is the bar's own colour.
        {"tabbedUnselected", nullptr, u"Grey2", u"Grey8", nullptr, nullptr},
        {"tabbedSelected", nullptr, u"Grey8", u"Grey2", nullptr, nullptr},
        {"sliderValue", "slider", u"AccentLight", u"White", u"Grey3", u"Grey6"},
        {"sliderRest", "slider", u"Grey2", u"Grey6", u"Grey3", u"Grey6"},
        {"sliderThumb", "slider", u"AccentLight", u"White", u"Grey3", u"Grey6"},
        {"pickerTitle", "picker", u"Grey7", u"Grey2", u"Grey3", u"Grey6"},
        {"shellBackground", nullptr, u"PageBackgroundLight", u"PageBackgroundDark", nullptr, nullptr},
        {"shellDisabled", nullptr, u"Grey2", u"Grey8", nullptr, nullptr},
        {"shellUnselected", nullptr, u"Grey2", u"Grey2", nullptr, nullptr},
        {"tabBarForeground", nullptr, u"AccentLight", u"AccentDark", nullptr, nullptr},
        {"tabBarUnselected", nullptr, u"TextSecondaryLight", u"TextSecondaryDark", nullptr, nullptr},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Probe);
        for (const bool enabled : {true, false}) {
            if (!enabled && !one.Control) {
                continue;
            }
            if (one.Control) {
                Control(one.Control)->setEnabled(enabled);
            }
            m_theme.Theme->setMode(Mode::Light);
            EXPECT_EQ(Probe(one.Probe), PaletteColor(enabled ? one.Light : one.DisabledLight)) << enabled;
            m_theme.Theme->setMode(Mode::Dark);
            EXPECT_EQ(Probe(one.Probe), PaletteColor(enabled ? one.Dark : one.DisabledDark)) << enabled;
        }
        if (one.Control) {
            Control(one.Control)->setEnabled(true);
        }
    }
}

TEST_F(StyledControlsTests, SizesAndTheDefaultShadow)
{
    for (const char* name : {"datePicker", "timePicker", "search", "swipe"}) {
        EXPECT_GE(Control(name)->implicitHeight(), 44) << name;
        EXPECT_GE(Control(name)->implicitWidth(), 44) << name;
    }
    // The search handler takes no minimum size of its own.
    EXPECT_LT(Control("handler")->implicitHeight(), 44);
    // A plain border has square corners, a 1-unit outline and no padding.
    auto* border = Control("border");
    EXPECT_EQ(border->property("padding").toDouble(), 0);
    EXPECT_EQ(border->property("strokeWidth").toDouble(), 1);

    auto* glow = Control("glow");
    EXPECT_EQ(glow->property("blurRadius").toDouble(), 15);
    EXPECT_EQ(glow->property("shadowOpacity").toDouble(), 0.5);
    EXPECT_EQ(glow->property("shadowColor").value<QColor>(), PaletteColor(u"White"));
    EXPECT_EQ(glow->property("offset").toPointF(), QPointF(10, 10));
}

TEST_F(StyledControlsTests, KeyboardMovesPickersTabsAndRefreshes)
{
    // The date moves by days and weeks and stops at the latest allowed day.
    auto* datePicker = Control("datePicker");
    Press(datePicker, Qt::Key_Right);
    EXPECT_EQ(datePicker->property("date").toDate(), QDate(2026, 12, 31));
    Press(datePicker, Qt::Key_Down);
    EXPECT_EQ(datePicker->property("date").toDate(), QDate(2027, 1, 2));
    Press(datePicker, Qt::Key_Return);
    EXPECT_TRUE(datePicker->property("popup").value<QObject*>()->property("opened").toBool() ||
                datePicker->property("popup").value<QObject*>()->property("visible").toBool());

    // The time wraps round midnight.
    auto* timePicker = Control("timePicker");
    Press(timePicker, Qt::Key_Up);
    EXPECT_EQ(timePicker->property("hours").toInt(), 0);
    EXPECT_EQ(timePicker->property("minutes").toInt(), 0);
    Press(timePicker, Qt::Key_Down);
    EXPECT_EQ(timePicker->property("hours").toInt(), 23);
    EXPECT_EQ(timePicker->property("minutes").toInt(), 59);

    // Enter searches; Escape clears a query, and an empty field lets it go.
    auto* search = Control("search");
    search->setProperty("text", QStringLiteral("web"));
    QSignalSpy searched(search, SIGNAL(searchButtonPressed()));
    search->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_root, Qt::Key_Return);
    EXPECT_EQ(searched.count(), 1);
    QTest::keyClick(m_root, Qt::Key_Escape);
    EXPECT_EQ(search->property("text").toString(), QString());

    // Right moves to the next tab and stops at the last.
    auto* tabbed = Control("tabbed");
    // Repeater-made items have no object parent: search the item tree.
    const std::function<QQuickItem*(QQuickItem*)> named = [&](QQuickItem* item) -> QQuickItem* {
        for (auto* child : item->childItems()) {
            if (child->objectName() == QLatin1String("tab0")) {
                return child;
            }
            if (auto* found = named(child)) {
                return found;
            }
        }
        return nullptr;
    };
    auto* firstTab = named(tabbed);
    ASSERT_NE(firstTab, nullptr);
    Press(firstTab, Qt::Key_Right);
    EXPECT_EQ(tabbed->property("currentIndex").toInt(), 1);

    // The refresh key refreshes once until the page says it is done.
    auto* refresh = Control("refresh");
    QSignalSpy refreshed(refresh, SIGNAL(refreshRequested()));
    Press(refresh, Qt::Key_F5);
    QTest::keyClick(m_root, Qt::Key_F5);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_TRUE(refresh->property("refreshing").toBool());
    refresh->setProperty("refreshing", false);
    QTest::keyClick(m_root, Qt::Key_F5);
    EXPECT_EQ(refreshed.count(), 2);
}

} // namespace
} // namespace Tollgard::App::Controls
