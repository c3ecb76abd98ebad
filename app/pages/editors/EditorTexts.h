#pragma once

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages::Editors {

// Localised texts of the editor pages by their fixed keys.
using Localization::Text;

} // namespace Tollgard::App::Pages::Editors
