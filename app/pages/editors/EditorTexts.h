#pragma once

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages::Editors {

// Localised texts of the editor pages by their fixed keys.
inline QString Text(const char* key)
{
    return Localization::AppStrings::Get(QString::fromLatin1(key));
}

inline QString Text(const char* key, const QVariantList& arguments)
{
    return Localization::AppStrings::Get(QString::fromLatin1(key), arguments);
}

} // namespace Tollgard::App::Pages::Editors
