#include "app/shell/ToolPages.h"

#include "app/shell/AppServices.h"

#include <QDir>
#include <QStandardPaths>

namespace Tollgard::App::Shell {

ToolPages::ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes)
    : m_services(services), m_dialogs(dialogs), m_routes(routes)
{
}

QString ToolPages::DefaultDownloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

Pages::Files::FileTransferServices ToolPages::FileTransfer()
{
    return {*m_services.Stores.Credentials, *m_services.Stores.Changes, m_dialogs, m_routes, DefaultDownloadFolder()};
}

std::unique_ptr<Pages::Files::SftpToolViewModel> ToolPages::SftpTool()
{
    return std::make_unique<Pages::Files::SftpToolViewModel>(FileTransfer(), m_services.Sftp,
                                                             m_services.HostKeyVerification);
}

std::unique_ptr<Pages::Files::RemoteFilePreviewViewModel> ToolPages::RemoteFilePreview(const QString& fileName,
                                                                                      const QByteArray& content)
{
    return std::make_unique<Pages::Files::RemoteFilePreviewViewModel>(fileName, content);
}

} // namespace Tollgard::App::Shell
