#pragma once

#include "app/pages/files/RemoteFilePreviewViewModel.h"
#include "app/pages/files/FtpToolViewModel.h"
#include "app/pages/files/SftpToolViewModel.h"
#include "app/pages/files/SmbToolViewModel.h"
#include "app/pages/parts/PageRoutes.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the tool pages with their services from the application's
// composition; the tools tab and the routes push what they get here. Each
// service is the process's one instance, so the port check and the port
// scanner share the probe, and the file and quick-connect tools the
// credential store. A new page on every call; nothing is cached.
class ToolPages {
public:
    ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes);

    // The page of a tile of the tools tab.
    std::unique_ptr<Framework::PageViewModel> Make(Pages::ToolPage tool);

    std::unique_ptr<Pages::Files::FtpToolViewModel> FtpTool();
    std::unique_ptr<Pages::Files::SftpToolViewModel> SftpTool();
    std::unique_ptr<Pages::Files::SmbToolViewModel> SmbTool();
    std::unique_ptr<Pages::Files::RemoteFilePreviewViewModel> RemoteFilePreview(const QString& fileName,
                                                                                const QByteArray& content);

    // Where downloads go until the user picks another folder: the platform's
    // download folder (made when missing), or the home folder without one.
    static QString DefaultDownloadFolder();

private:
    Pages::Files::FileTransferServices FileTransfer();

    AppServices& m_services;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
};

} // namespace Tollgard::App::Shell
