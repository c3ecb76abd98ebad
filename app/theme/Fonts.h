#pragma once

#include "app/theme/ThemeController.h"

namespace Tollgard::App::Theme {

// Registers the application's three fonts from the Debian packages it depends
// on (fonts-inter, fonts-material-design-icons-iconfont), in a fixed order:
// the primary text font, the secondary text font and the icon font. Returns
// their family names. Safe to call more than once; a missing file leaves the
// family to the system's font matching.
ThemeController::Fonts RegisterFonts();

} // namespace Tollgard::App::Theme
