#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/platform/StoreChanges.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/IEndpointStore.h"

#include <QAbstractListModel>

namespace Tollgard::App::Pages {

// One search result.
struct SearchRowViewModel {
    Core::Endpoints::EndpointConfig Endpoint;
    QString DisplayName;
    QString TypeLabel;
    bool IsDisabled = false;
};

// The results of a search, changed in place where an endpoint stays so that
// delegates survive a new filter run.
class EndpointListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role { NameRole = Qt::UserRole + 1, TypeLabelRole, DisabledRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void Replace(const QList<SearchRowViewModel>& rows);
    const QList<SearchRowViewModel>& Rows() const { return m_rows; }

private:
    QList<SearchRowViewModel> m_rows;
};

// Finds any stored endpoint, disabled ones included, by its display name,
// and opens it: the detail page of an enabled endpoint, the editor of a
// disabled one. Loads when it appears and when the stored endpoints change;
// filters in memory as the user types.
class SearchViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString query READ Query WRITE setQuery NOTIFY QueryChanged)
    Q_PROPERTY(bool emptyStateVisible READ EmptyStateVisible NOTIFY EmptyStateVisibleChanged)
    Q_PROPERTY(EndpointListModel* results READ Results CONSTANT)

public:
    SearchViewModel(Core::Endpoints::IEndpointStore& endpoints, Platform::StoreChanges& changes, PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/search/SearchPage.qml")); }

    QString Query() const { return m_query; }
    void setQuery(const QString& query);
    bool EmptyStateVisible() const { return m_emptyStateVisible; }
    EndpointListModel* Results() { return &m_results; }

    // The rows for a query: names containing the trimmed text in any letter
    // case, sorted by name, equal names in store order.
    static QList<SearchRowViewModel> Filter(const QList<Core::Endpoints::EndpointConfig>& endpoints,
                                            const QString& query);

    // Reads the store again and applies the query in force.
    QCoro::Task<> ReloadAsync();
    Q_INVOKABLE void openRow(int index);

Q_SIGNALS:
    void QueryChanged();
    void EmptyStateVisibleChanged();

protected:
    void OnAppearing() override;

private:
    void ApplyFilter();

    Core::Endpoints::IEndpointStore& m_endpoints;
    PageRoutes& m_routes;
    QString m_query;
    QList<Core::Endpoints::EndpointConfig> m_loaded;
    bool m_emptyStateVisible = false;
    EndpointListModel m_results;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages
