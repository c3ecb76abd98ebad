#include "app/pages/search/SearchViewModel.h"

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointConfig;
using Localization::AppStrings;

int EndpointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant EndpointListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const auto& endpoint = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return endpoint.DisplayName;
    case AddressRole:
        return endpoint.Url;
    case DemoRole:
        return endpoint.IsDemo;
    default:
        return {};
    }
}

QHash<int, QByteArray> EndpointListModel::roleNames() const
{
    return {{NameRole, "name"}, {AddressRole, "address"}, {DemoRole, "demo"}};
}

void EndpointListModel::Replace(const QList<EndpointConfig>& endpoints)
{
    // Walk both lists by id: keep and update what stays, remove what went,
    // insert what is new, so views keep their delegates and scroll position.
    int row = 0;
    for (const auto& next : endpoints) {
        int found = -1;
        for (int i = row; i < m_rows.size(); ++i) {
            if (m_rows.at(i).Id == next.Id) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            beginInsertRows({}, row, row);
            m_rows.insert(row, next);
            endInsertRows();
        } else {
            if (found > row) {
                beginRemoveRows({}, row, found - 1);
                m_rows.remove(row, found - row);
                endRemoveRows();
            }
            if (!(m_rows.at(row) == next)) {
                m_rows[row] = next;
                Q_EMIT dataChanged(index(row), index(row));
            }
        }
        ++row;
    }
    if (row < m_rows.size()) {
        beginRemoveRows({}, row, static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(row);
        endRemoveRows();
    }
}

SearchViewModel::SearchViewModel(Core::Endpoints::IEndpointStore& endpoints) : m_endpoints(endpoints)
{
    SetTitle(AppStrings::Get(QStringLiteral("search.title")));
}

void SearchViewModel::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    Q_EMIT QueryChanged();
    RefreshAsync();
}

void SearchViewModel::OnAppearing()
{
    RefreshAsync();
}

QCoro::Task<> SearchViewModel::RefreshAsync()
{
    auto guard = m_loads.Next();
    const auto query = m_query.trimmed();
    SetBusy(true);
    QList<EndpointConfig> all;
    QString failure;
    try {
        all = co_await m_endpoints.GetAllAsync();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The page was closed, or the user typed on while the store answered.
    if (!guard) {
        co_return;
    }
    SetBusy(false);
    if (!failure.isEmpty()) {
        SetStatus(AppStrings::Get(QStringLiteral("search.failed"), {failure}));
        co_return;
    }
    QList<EndpointConfig> matches;
    for (const auto& endpoint : all) {
        if (query.isEmpty() || endpoint.DisplayName.contains(query, Qt::CaseInsensitive)
            || endpoint.Url.contains(query, Qt::CaseInsensitive)) {
            matches.append(endpoint);
        }
    }
    m_results.Replace(matches);
    SetStatus(matches.isEmpty() ? AppStrings::Get(QStringLiteral("search.empty"))
                                : AppStrings::Get(QStringLiteral("search.count"), {matches.size()}));
}

void SearchViewModel::SetStatus(const QString& status)
{
    if (status != m_status) {
        m_status = status;
        Q_EMIT StatusChanged();
    }
}

void SearchViewModel::SetBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT BusyChanged();
    }
}

} // namespace Tollgard::App::Pages
