#pragma once

#include "app/theme/ThemeController.h"

namespace Tollgard::App::Theme {

// The application's three fonts, from the Debian packages it depends on
// (fonts-inter, fonts-material-design-icons-iconfont), in a fixed order: the
// primary text font, the secondary text font and the icon font. Returns their
// family names. A family the system's fonts already hold is taken from there;
// one they lack is registered from the package's files. Call before anything
// draws text (it sets the font configuration up); safe to call more than once;
// a missing file leaves the family to the system's font matching.
ThemeController::Fonts RegisterFonts();

} // namespace Tollgard::App::Theme
