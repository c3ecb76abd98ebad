#pragma once

#include "app/pages/files/RemoteFilePreviewViewModel.h"
#include "app/pages/files/SftpToolViewModel.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Pages {
class PageRoutes;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the tool pages with their services from the application's
// composition; the tools tab and the routes push what they get here.
class ToolPages {
public:
    ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes);

    std::unique_ptr<Pages::Files::SftpToolViewModel> SftpTool();
    std::unique_ptr<Pages::Files::RemoteFilePreviewViewModel> RemoteFilePreview(const QString& fileName,
                                                                               const QByteArray& content);

    // Where downloads go until the user picks another folder: the platform's
    // download folder, or the home folder without one.
    static QString DefaultDownloadFolder();

private:
    Pages::Files::FileTransferServices FileTransfer();

    AppServices& m_services;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
};

} // namespace Tollgard::App::Shell
