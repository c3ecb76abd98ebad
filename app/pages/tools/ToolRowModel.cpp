#include "app/pages/tools/ToolRowModel.h"

namespace Tollgard::App::Pages {

int ToolRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ToolRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const auto& row = m_rows.at(index.row());
    switch (role) {
    case TextRole:
        return row.Text;
    case ToneRole:
        return static_cast<int>(row.Tone);
    default:
        return {};
    }
}

QHash<int, QByteArray> ToolRowModel::roleNames() const { return {{TextRole, "line"}, {ToneRole, "tone"}}; }

QStringList ToolRowModel::Texts() const
{
    QStringList texts;
    for (const auto& row : m_rows) {
        texts.append(row.Text);
    }
    return texts;
}

void ToolRowModel::Insert(int at, const ToolRow& row)
{
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    endInsertRows();
}

void ToolRowModel::Set(int at, const ToolRow& row)
{
    if (at < 0 || at >= m_rows.size() || m_rows.at(at) == row) {
        return;
    }
    m_rows[at] = row;
    Q_EMIT dataChanged(index(at), index(at));
}

void ToolRowModel::Clear()
{
    if (m_rows.isEmpty()) {
        return;
    }
    beginRemoveRows({}, 0, static_cast<int>(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

} // namespace Tollgard::App::Pages
