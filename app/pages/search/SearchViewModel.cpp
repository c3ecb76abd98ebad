#include "app/pages/search/SearchViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/parts/EndpointTypeDisplay.h"

#include <algorithm>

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
    const auto& row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.DisplayName;
    case TypeLabelRole:
        return row.TypeLabel;
    case DisabledRole:
        return row.IsDisabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> EndpointListModel::roleNames() const
{
    return {{NameRole, "name"}, {TypeLabelRole, "typeLabel"}, {DisabledRole, "disabled"}};
}

void EndpointListModel::Replace(const QList<SearchRowViewModel>& rows)
{
    // Walk both lists by id: keep and update what stays, remove what went,
    // insert what is new, so views keep their delegates and scroll position.
    int at = 0;
    for (const auto& next : rows) {
        int found = -1;
        for (int i = at; i < m_rows.size(); ++i) {
            if (m_rows.at(i).Endpoint.Id == next.Endpoint.Id) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            beginInsertRows({}, at, at);
            m_rows.insert(at, next);
            endInsertRows();
        } else {
            if (found > at) {
                beginRemoveRows({}, at, found - 1);
                m_rows.remove(at, found - at);
                endRemoveRows();
            }
            m_rows[at] = next;
            Q_EMIT dataChanged(index(at), index(at));
        }
        ++at;
    }
    if (at < m_rows.size()) {
        beginRemoveRows({}, at, static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(at);
        endRemoveRows();
    }
}

SearchViewModel::SearchViewModel(Core::Endpoints::IEndpointStore& endpoints, Platform::StoreChanges& changes,
                                 PageRoutes& routes)
    : m_endpoints(endpoints), m_routes(routes)
{
    SetTitle(AppStrings::Get(QStringLiteral("search.title")));
    // An endpoint saved or deleted elsewhere (an editor opened from here, a
    // backup import) shows at once while the page is shown, else when it is
    // next shown.
    connect(&changes, &Platform::StoreChanges::endpointsChanged, this, [this] {
        if (IsShown()) {
            Run(ReloadAsync());
        }
    });
}

void SearchViewModel::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    Q_EMIT QueryChanged();
    ApplyFilter();
}

void SearchViewModel::OnAppearing() { Run(ReloadAsync()); }

QList<SearchRowViewModel> SearchViewModel::Filter(const QList<EndpointConfig>& endpoints, const QString& query)
{
    const auto needle = query.trimmed().toUpper();
    QList<SearchRowViewModel> rows;
    for (const auto& endpoint : endpoints) {
        if (needle.isEmpty() || endpoint.DisplayName.toUpper().contains(needle)) {
            rows.append(
                {endpoint, endpoint.DisplayName, EndpointTypeDisplay::Label(endpoint.Type), !endpoint.IsEnabled});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const SearchRowViewModel& a, const SearchRowViewModel& b) {
        return QString::compare(a.DisplayName, b.DisplayName, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

QCoro::Task<> SearchViewModel::ReloadAsync()
{
    auto guard = m_loads.Next();
    QList<EndpointConfig> all;
    try {
        all = co_await m_endpoints.GetAllAsync();
    } catch (const std::exception&) {
        // An unreadable store: the list stays as it was.
        co_return;
    }
    // The page was closed, or a newer load is on its way.
    if (!guard) {
        co_return;
    }
    m_loaded = all;
    ApplyFilter();
}

void SearchViewModel::ApplyFilter()
{
    const auto rows = Filter(m_loaded, m_query);
    m_results.Replace(rows);
    const bool empty = rows.isEmpty();
    if (empty != m_emptyStateVisible) {
        m_emptyStateVisible = empty;
        Q_EMIT EmptyStateVisibleChanged();
    }
}

void SearchViewModel::openRow(int index)
{
    if (index < 0 || index >= m_results.Rows().size()) {
        return;
    }
    const auto endpoint = m_results.Rows().at(index).Endpoint;
    if (endpoint.IsEnabled) {
        m_routes.OpenEndpointDetail(endpoint);
    } else {
        m_routes.OpenEndpointEditor(endpoint);
    }
}

} // namespace Tollgard::App::Pages
