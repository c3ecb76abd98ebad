#pragma once

#include "app/theme/Tone.h"

#include <QAbstractListModel>
#include <QtQmlIntegration>

namespace Tollgard::App::Pages {

// One line of a tool's result list: its text and how it should read.
struct ToolRow {
    QString Text;
    Theme::Tone Tone = Theme::Tone::None;

    bool operator==(const ToolRow&) const = default;
};

// A tool's result lines (ping replies, open ports, hops), changed by real
// inserts and removals so a long list is never rebuilt per result.
class ToolRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role { TextRole = Qt::UserRole + 1, ToneRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ToolRow>& Rows() const { return m_rows; }
    QStringList Texts() const;

    void Prepend(const ToolRow& row) { Insert(0, row); }
    void Append(const ToolRow& row) { Insert(static_cast<int>(m_rows.size()), row); }
    void Insert(int at, const ToolRow& row);
    void Set(int at, const ToolRow& row);
    void Clear();

private:
    QList<ToolRow> m_rows;
};

} // namespace Tollgard::App::Pages
