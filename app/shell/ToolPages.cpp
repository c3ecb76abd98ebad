#include "app/shell/ToolPages.h"

#include "app/pages/tools/CertificateToolViewModel.h"
#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/PortCheckToolViewModel.h"
#include "app/pages/tools/PortScannerToolViewModel.h"
#include "app/pages/tools/QuickRdpViewModel.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "app/pages/tools/TracerouteToolViewModel.h"
#include "app/pages/tools/WakeOnLanToolViewModel.h"
#include "app/pages/tools/WhoisToolViewModel.h"
#include "app/shell/AppServices.h"
#include "core/common/Errors.h"

#include <QDir>
#include <QStandardPaths>

namespace Tollgard::App::Shell {

ToolPages::ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes)
    : m_services(services), m_dialogs(dialogs), m_routes(routes)
{
}

std::unique_ptr<Framework::PageViewModel> ToolPages::Make(Pages::ToolPage tool)
{
    using Pages::ToolPage;
    switch (tool) {
    case ToolPage::Ping:
        return std::make_unique<Pages::PingToolViewModel>(m_services.Ping);
    case ToolPage::PortCheck:
        return std::make_unique<Pages::PortCheckToolViewModel>(m_services.PortProbe);
    case ToolPage::PortScanner:
        return std::make_unique<Pages::PortScannerToolViewModel>(m_services.PortProbe);
    case ToolPage::Certificate:
        return std::make_unique<Pages::CertificateToolViewModel>(m_services.CertificateInspection, m_dialogs,
                                                                 DefaultDownloadFolder());
    case ToolPage::QuickSsh:
        return std::make_unique<Pages::QuickSshViewModel>(m_services.HostKeyVerification,
                                                          *m_services.Stores.Credentials, *m_services.Stores.Changes,
                                                          m_dialogs, m_routes);
    case ToolPage::QuickRdp:
        return std::make_unique<Pages::QuickRdpViewModel>(*m_services.Stores.Credentials, *m_services.Stores.Changes,
                                                          m_routes);
    case ToolPage::Traceroute:
        return std::make_unique<Pages::TracerouteToolViewModel>(m_services.Traceroute);
    case ToolPage::WakeOnLan:
        return std::make_unique<Pages::WakeOnLanToolViewModel>(
            m_services.WakeOnLan, *m_services.Stores.WakeOnLanTargets, *m_services.Stores.Changes);
    case ToolPage::Whois:
        return std::make_unique<Pages::WhoisToolViewModel>(m_services.Whois);
    case ToolPage::Ftp:
        return FtpTool();
    case ToolPage::Sftp:
        return SftpTool();
    case ToolPage::Smb:
        return SmbTool();
    case ToolPage::DeviceInfo:
        return std::make_unique<Pages::DeviceInfoToolViewModel>(m_services.DeviceNetwork, m_services.Geolocation);
    }
    throw Core::ArgumentOutOfRangeError(Core::FailureKind::Failed,
                                        QStringLiteral("No tools page for tool %1.").arg(static_cast<int>(tool)));
}

QString ToolPages::DefaultDownloadFolder()
{
    // A fresh account may have no downloads folder yet: it is made here, so
    // what the pages save there has a place; home when it cannot be made.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() || !QDir().mkpath(downloads) ? QDir::homePath() : downloads;
}

Pages::Files::FileTransferServices ToolPages::FileTransfer()
{
    return {*m_services.Stores.Credentials, *m_services.Stores.Changes, m_dialogs, m_routes, DefaultDownloadFolder()};
}

std::unique_ptr<Pages::Files::FtpToolViewModel> ToolPages::FtpTool()
{
    return std::make_unique<Pages::Files::FtpToolViewModel>(FileTransfer(), m_services.Ftp);
}

std::unique_ptr<Pages::Files::SmbToolViewModel> ToolPages::SmbTool()
{
    return std::make_unique<Pages::Files::SmbToolViewModel>(FileTransfer(), m_services.Smb);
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
