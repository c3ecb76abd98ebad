#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <gtest/gtest.h>

namespace Tollgard::App::Theme {
namespace {

using Mode = ThemeController::Mode;

// Every implicit style's colours in each of its visual states, read from the
// controls' own items, in both appearances.
class ControlStyleTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_theme.Install();
        m_root = m_theme.Create(R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow {
                width: 400; height: 600
                property alias sw: sw
                property alias check: check
                property alias field: field
                property alias area: area
                property alias picker: picker
                property alias progress: progress
                property alias radio: radio
                property alias busy: busy
                property alias page: page
                property alias tool: tool
                Column {
                    Switch { id: sw; checked: true }
                    CheckBox { id: check; checked: true }
                    TextField { id: field; text: "typed"; placeholderText: "hint" }
                    TextArea { id: area; text: "typed"; placeholderText: "hint" }
                    ComboBox { id: picker; model: ["one", "two"] }
                    ProgressBar { id: progress; value: 0.5 }
                    RadioButton { id: radio; text: "radio" }
                    BusyIndicator { id: busy }
                    Page { id: page; width: 50; height: 50 }
                    ToolButton { id: tool; text: "x" }
                }
                function probe() {
                    return {
                        switchTrack: sw.indicator.color,
                        switchThumb: sw.indicator.children[0].color,
                        checkTint: check.indicator.border.color,
                        fieldText: field.color,
                        fieldHint: field.placeholderTextColor,
                        areaText: area.color,
                        areaHint: area.placeholderTextColor,
                        pickerText: picker.contentItem.color,
                        progress: progress.progressColor,
                        radioText: radio.contentItem.color,
                        busy: busy.contentItem.children[0].color
                    }
                }
            }
        )");
        ASSERT_NE(m_root, nullptr);
    }

    QColor Probe(const char* name)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_root, "probe", Q_RETURN_ARG(QVariant, result));
        return result.toMap().value(QString::fromLatin1(name)).value<QColor>();
    }

    QObject* Control(const char* name) { return m_root->property(name).value<QObject*>(); }

    Tests::ThemedEngine m_theme;
    QObject* m_root = nullptr;
};

TEST_F(ControlStyleTests, SwitchShowsOnOffAndDisabledColoursWhateverItsPosition)
{
    struct Case {
        Mode Appearance;
        bool Enabled;
        bool Checked;
        const char16_t* Track; // null: the switch's own off colour, not checked here
        const char16_t* Thumb;
    };
    const Case cases[] = {
        {Mode::Light, true, true, u"AccentLight", u"White"}, {Mode::Dark, true, true, u"AccentDark", u"White"},
        {Mode::Light, true, false, nullptr, u"Grey4"},       {Mode::Dark, true, false, nullptr, u"Grey4"},
        {Mode::Light, false, true, u"Grey6", u"Grey5"},      {Mode::Dark, false, true, u"Grey6", u"Grey5"},
        {Mode::Dark, false, false, nullptr, u"Grey5"},       {Mode::Light, true, true, u"AccentLight", u"White"},
    };
    auto* control = Control("sw");
    for (const auto& one : cases) {
        m_theme.Theme->setMode(one.Appearance);
        control->setProperty("enabled", one.Enabled);
        control->setProperty("checked", one.Checked);
        SCOPED_TRACE(testing::Message() << static_cast<int>(one.Appearance) << one.Enabled << one.Checked);
        if (one.Track) {
            EXPECT_EQ(Probe("switchTrack"), PaletteColor(one.Track));
        }
        EXPECT_EQ(Probe("switchThumb"), PaletteColor(one.Thumb));
    }
}

TEST_F(ControlStyleTests, TextAndIndicatorColoursFollowTheAppearanceAndTheDisabledState)
{
    struct Case {
        const char* Probe;
        const char* Control;
        const char16_t* Light;
        const char16_t* Dark;
        const char16_t* DisabledLight;
        const char16_t* DisabledDark;
    };
    const Case cases[] = {
        {"checkTint", "check", u"AccentLight", u"White", u"Grey3", u"Grey6"},
        {"fieldText", "field", u"Black", u"White", u"Grey3", u"Grey6"},
        // The hint keeps its colour while disabled.
        {"fieldHint", "field", u"Grey2", u"Grey5", u"Grey2", u"Grey5"},
        {"areaText", "area", u"Black", u"White", u"Grey3", u"Grey6"},
        {"areaHint", "area", u"Grey2", u"Grey5", u"Grey2", u"Grey5"},
        {"pickerText", "picker", u"Grey7", u"White", u"Grey3", u"Grey6"},
        {"progress", "progress", u"AccentLight", u"White", u"Grey3", u"Grey6"},
        {"radioText", "radio", u"Black", u"White", u"Grey3", u"Grey6"},
        // The busy indicator has no disabled look.
        {"busy", "busy", u"AccentLight", u"White", u"AccentLight", u"White"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Probe);
        auto* control = Control(one.Control);
        for (const bool enabled : {true, false}) {
            control->setProperty("enabled", enabled);
            m_theme.Theme->setMode(Mode::Light);
            EXPECT_EQ(Probe(one.Probe), PaletteColor(enabled ? one.Light : one.DisabledLight)) << enabled;
            // Switching the appearance keeps the state and takes its other colour.
            m_theme.Theme->setMode(Mode::Dark);
            EXPECT_EQ(Probe(one.Probe), PaletteColor(enabled ? one.Dark : one.DisabledDark)) << enabled;
        }
        control->setProperty("enabled", true);
    }
}

TEST_F(ControlStyleTests, SizesFontsAndPaddingComeFromTheStyle)
{
    for (const char* name : {"check", "field", "area", "picker", "radio"}) {
        auto* control = qobject_cast<QQuickItem*>(Control(name));
        EXPECT_GE(control->implicitHeight(), 44) << name;
        EXPECT_GE(control->implicitWidth(), 44) << name;
        if (qstrcmp(name, "check") != 0) {
            const auto font = control->property("font").value<QFont>();
            EXPECT_EQ(font.family(), m_theme.Theme->primaryFont()) << name;
            EXPECT_EQ(font.pixelSize(), 14) << name;
        }
    }
    // The image button fades while disabled and has no frame.
    auto* tool = Control("tool");
    EXPECT_EQ(tool->property("opacity").toDouble(), 1);
    tool->setProperty("enabled", false);
    EXPECT_EQ(tool->property("opacity").toDouble(), 0.5);
    EXPECT_GE(qobject_cast<QQuickItem*>(tool)->implicitHeight(), 44);

    auto* page = Control("page");
    for (const char* side : {"leftPadding", "topPadding", "rightPadding", "bottomPadding"}) {
        EXPECT_EQ(page->property(side).toDouble(), 0) << side;
    }
}

} // namespace
} // namespace Tollgard::App::Theme
