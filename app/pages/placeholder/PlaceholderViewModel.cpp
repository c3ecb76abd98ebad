#include "app/pages/placeholder/PlaceholderViewModel.h"

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages {

PlaceholderViewModel::PlaceholderViewModel(int tab, QString titleKey, QString textKey, PageRoutes& routes,
                                           PrimaryAction primary)
    : m_tab(tab), m_text(Localization::AppStrings::Get(textKey)), m_routes(routes), m_action(std::move(primary.Run))
{
    if (!primary.TextKey.isEmpty()) {
        m_actionText = Localization::AppStrings::Get(primary.TextKey);
    }
    SetTitle(Localization::AppStrings::Get(titleKey));
}

void PlaceholderViewModel::openTab(int tab) { m_routes.OpenTab(tab); }

void PlaceholderViewModel::runAction()
{
    if (m_action) {
        m_action();
    }
}

void PlaceholderViewModel::openSearch() { m_routes.OpenSearch(); }

} // namespace Tollgard::App::Pages
