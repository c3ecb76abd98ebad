#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes each tool page of the tools tab with its services from the
// application's composition: the process's one instance of each, so the port
// check and the port scanner share the probe, and the file and quick-connect
// tools the credential store. A new page on every call; nothing is cached.
class ToolPages {
public:
    ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes);

    std::unique_ptr<Framework::PageViewModel> Make(Pages::ToolPage tool);

private:
    AppServices& m_services;
    [[maybe_unused]] Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
};

} // namespace Tollgard::App::Shell
