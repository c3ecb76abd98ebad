#pragma once

#include "app/framework/PageViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/IEndpointStore.h"

#include <QAbstractListModel>

namespace Tollgard::App::Pages {

// The endpoints a search shows. Rows are changed in place where an endpoint
// stays, so delegates survive a refresh.
class EndpointListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role { NameRole = Qt::UserRole + 1, AddressRole, DemoRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void Replace(const QList<Core::Endpoints::EndpointConfig>& endpoints);
    const QList<Core::Endpoints::EndpointConfig>& Endpoints() const { return m_rows; }

private:
    QList<Core::Endpoints::EndpointConfig> m_rows;
};

// Finds stored endpoints by name or address. The smallest complete page: a
// service from the composition, a list model, a status text, and a load that
// survives being overtaken (a newer query) and the page being closed.
class SearchViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString query READ Query WRITE setQuery NOTIFY QueryChanged)
    Q_PROPERTY(QString status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool busy READ IsBusy NOTIFY BusyChanged)
    Q_PROPERTY(EndpointListModel* results READ Results CONSTANT)

public:
    explicit SearchViewModel(Core::Endpoints::IEndpointStore& endpoints);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/search/SearchPage.qml")); }

    QString Query() const { return m_query; }
    void setQuery(const QString& query);
    QString Status() const { return m_status; }
    bool IsBusy() const { return m_busy; }
    EndpointListModel* Results() { return &m_results; }

    // Reads the store again and shows what matches the query.
    QCoro::Task<> RefreshAsync();

Q_SIGNALS:
    void QueryChanged();
    void StatusChanged();
    void BusyChanged();

protected:
    void OnAppearing() override;

private:
    void SetStatus(const QString& status);
    void SetBusy(bool busy);

    Core::Endpoints::IEndpointStore& m_endpoints;
    QString m_query;
    QString m_status;
    bool m_busy = false;
    EndpointListModel m_results;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages
