#include "app/pages/placeholder/PlaceholderViewModel.h"

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages {

PlaceholderViewModel::PlaceholderViewModel(QString titleKey, QString textKey, std::function<void()> openSearch)
    : m_text(Localization::AppStrings::Get(textKey)), m_openSearch(std::move(openSearch))
{
    SetTitle(Localization::AppStrings::Get(titleKey));
}

void PlaceholderViewModel::openSearch()
{
    if (m_openSearch) {
        m_openSearch();
    }
}

} // namespace Tollgard::App::Pages
