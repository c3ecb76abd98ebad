#include "app/pages/files/RemoteEntryListModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/files/RemotePaths.h"

namespace Tollgard::App::Pages::Files {

using Localization::Text;

int RemoteEntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RemoteEntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    const auto& entry = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return entry.Name;
    case IsDirectoryRole:
        return entry.IsDirectory;
    case SizeTextRole:
        return SizeText(entry);
    case ShowPreviewRole:
        return ShowsPreview(entry);
    default:
        return {};
    }
}

QHash<int, QByteArray> RemoteEntryListModel::roleNames() const
{
    return {{NameRole, "name"},
            {IsDirectoryRole, "isDirectory"},
            {SizeTextRole, "sizeText"},
            {ShowPreviewRole, "showPreview"}};
}

void RemoteEntryListModel::Replace(const QList<RemoteEntry>& entries)
{
    if (!m_entries.isEmpty()) {
        beginRemoveRows({}, 0, static_cast<int>(m_entries.size()) - 1);
        m_entries.clear();
        endRemoveRows();
    }
    if (!entries.isEmpty()) {
        beginInsertRows({}, 0, static_cast<int>(entries.size()) - 1);
        m_entries = entries;
        endInsertRows();
    }
}

QString RemoteEntryListModel::SizeText(const RemoteEntry& entry)
{
    if (entry.IsDirectory || !entry.Size) {
        return {};
    }
    return Localization::PluralText("files.size", *entry.Size);
}

bool RemoteEntryListModel::ShowsPreview(const RemoteEntry& entry)
{
    return !entry.IsDirectory && RemotePaths::LooksLikeTextFile(entry.Name);
}

} // namespace Tollgard::App::Pages::Files
