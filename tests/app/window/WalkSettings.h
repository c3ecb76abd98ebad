#pragma once

// The window settings every keyboard walk runs in: each size once, each
// language and each appearance at least once, and the smallest window, where
// most goes wrong, in both languages.
#include "core/settings/IAppSettingsStore.h"

#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace Tollgard::Tests {

struct WalkSetting {
    QSize Size;
    const char* Language;
    Core::Settings::AppColorTheme Theme;
};

inline auto WalkSettings()
{
    return ::testing::Values(WalkSetting{{640, 480}, "en", Core::Settings::AppColorTheme::Light},
                             WalkSetting{{640, 480}, "de", Core::Settings::AppColorTheme::Dark},
                             WalkSetting{{1280, 800}, "en", Core::Settings::AppColorTheme::Dark},
                             WalkSetting{{2560, 1100}, "de", Core::Settings::AppColorTheme::Light});
}

// "640x480_de_dark".
inline std::string WalkSettingName(const ::testing::TestParamInfo<WalkSetting>& info)
{
    return QStringLiteral("%1x%2_%3_%4")
        .arg(info.param.Size.width())
        .arg(info.param.Size.height())
        .arg(QString::fromLatin1(info.param.Language),
             info.param.Theme == Core::Settings::AppColorTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .toStdString();
}

} // namespace Tollgard::Tests
