#pragma once

#include "app/pages/detail/EndpointDetailViewModel.h"

#include <QMap>

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the endpoint detail page with its services from the application's
// composition, and with the body of the endpoint's kind: one factory per
// kind, listed in the constructor. Sections of a new kind are a body view
// model (a Pages::Detail::DetailBody) and one entry there.
class DetailPages {
public:
    DetailPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes);

    std::unique_ptr<Pages::Detail::EndpointDetailViewModel> EndpointDetail(Core::Endpoints::EndpointConfig endpoint);

private:
    AppServices& m_services;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
    QMap<Core::Endpoints::EndpointType, Pages::Detail::DetailBodyFactory> m_bodies;
};

} // namespace Tollgard::App::Shell
