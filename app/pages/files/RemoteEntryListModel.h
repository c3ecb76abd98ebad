#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

#include <cstdint>
#include <optional>

namespace Tollgard::App::Pages::Files {

// One file or folder of a remote listing, as the services report it.
struct RemoteEntry {
    QString Name;
    bool IsDirectory = false;
    // Absent for folders and where the server gave none.
    std::optional<std::int64_t> Size;

    bool operator==(const RemoteEntry&) const = default;
};

// The rows of the folder a transfer page shows: a glyph, the name, the size
// of a file, and a preview offer for files whose name looks like text.
class RemoteEntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role { NameRole = Qt::UserRole + 1, IsDirectoryRole, SizeTextRole, ShowPreviewRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of a new listing (the old ones go first).
    void Replace(const QList<RemoteEntry>& entries);
    void Clear() { Replace({}); }
    const QList<RemoteEntry>& Entries() const { return m_entries; }

    static QString SizeText(const RemoteEntry& entry);
    static bool ShowsPreview(const RemoteEntry& entry);

private:
    QList<RemoteEntry> m_entries;
};

} // namespace Tollgard::App::Pages::Files
