#include "app/pages/tools/ToolsViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/theme/Icons.h"

namespace Tollgard::App::Pages {

using Localization::AppStrings;
using Theme::Icons;

const QList<ToolTile>& ToolsViewModel::AllTiles()
{
    // The most used tools first; the file tools after the network ones.
    static const QList<ToolTile> tiles = {
        {ToolPage::Ping, Icons::ping(), QStringLiteral("tools.ping"), QStringLiteral("tools.pingDescription")},
        {ToolPage::PortCheck, Icons::ports(), QStringLiteral("tools.portCheck"),
         QStringLiteral("tools.portCheckDescription")},
        {ToolPage::PortScanner, Icons::ports(), QStringLiteral("tools.portScanner"),
         QStringLiteral("tools.portScannerDescription")},
        {ToolPage::Certificate, Icons::lock(), QStringLiteral("tools.certificate"),
         QStringLiteral("tools.certificateDescription")},
        {ToolPage::Whois, Icons::language(), QStringLiteral("tools.whois"), QStringLiteral("tools.whoisDescription")},
        {ToolPage::Traceroute, Icons::route(), QStringLiteral("tools.traceroute"),
         QStringLiteral("tools.tracerouteDescription")},
        {ToolPage::WakeOnLan, Icons::power(), QStringLiteral("tools.wakeOnLan"),
         QStringLiteral("tools.wakeOnLanDescription")},
        {ToolPage::DeviceInfo, Icons::router(), QStringLiteral("tools.deviceInfo"),
         QStringLiteral("tools.deviceInfoDescription")},
        {ToolPage::QuickSsh, Icons::terminal(), QStringLiteral("tools.quickSsh"),
         QStringLiteral("tools.quickSshDescription")},
        {ToolPage::QuickRdp, Icons::computer(), QStringLiteral("tools.quickRdp"),
         QStringLiteral("tools.quickRdpDescription")},
        {ToolPage::Sftp, Icons::upload(), QStringLiteral("tools.sftp"), QStringLiteral("tools.sftpDescription")},
        {ToolPage::Ftp, Icons::folder(), QStringLiteral("tools.ftp"), QStringLiteral("tools.ftpDescription")},
        {ToolPage::Smb, Icons::folderShared(), QStringLiteral("tools.smb"), QStringLiteral("tools.smbDescription")},
    };
    return tiles;
}

QString ToolsViewModel::TitleKey(ToolPage tool)
{
    for (const auto& tile : AllTiles()) {
        if (tile.Tool == tool) {
            return tile.TitleKey;
        }
    }
    return QStringLiteral("tab.tools");
}

int ToolTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ToolsViewModel::AllTiles().size());
}

QVariant ToolTileModel::data(const QModelIndex& index, int role) const
{
    const auto& tiles = ToolsViewModel::AllTiles();
    if (!index.isValid() || index.row() >= tiles.size()) {
        return {};
    }
    const auto& tile = tiles.at(index.row());
    switch (role) {
    case IconRole:
        return tile.Icon;
    case TitleRole:
        return AppStrings::Get(tile.TitleKey);
    case DescriptionRole:
        return AppStrings::Get(tile.DescriptionKey);
    default:
        return {};
    }
}

QHash<int, QByteArray> ToolTileModel::roleNames() const
{
    return {{IconRole, "glyph"}, {TitleRole, "title"}, {DescriptionRole, "description"}};
}

ToolsViewModel::ToolsViewModel(PageRoutes& routes) : m_routes(routes)
{
    SetTitle(AppStrings::Get(QStringLiteral("tab.tools")));
}

void ToolsViewModel::openTile(int index)
{
    const auto& tiles = AllTiles();
    if (index < 0 || index >= tiles.size()) {
        return;
    }
    m_routes.OpenTool(tiles.at(index).Tool);
}

void ToolsViewModel::openTab(int tab) { m_routes.OpenTab(tab); }

void ToolsViewModel::openSearch() { m_routes.OpenSearch(); }

} // namespace Tollgard::App::Pages
