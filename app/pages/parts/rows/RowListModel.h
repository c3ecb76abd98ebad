#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace Tollgard::App::Pages {

// A list of rows that are plain values (a process, a container card, a
// database row), each a map from role name to value, for lists a poll
// replaces whole. Replace changes rows in place, then inserts or removes at
// the end, so delegates survive a poll that brings the same number of rows.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    // The role names every row carries, in role order (a row type's:
    // RowRoles<Row>()).
    explicit RowListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(m_rows.size()); }
    const QList<QVariantMap>& Rows() const { return m_rows; }
    void Replace(const QList<QVariantMap>& rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

// The roles of a row type, for its model. A row names its roles once, in its
// `QVariantMap ToMap() const` (camelCase role name to value); the model takes
// them from a row made with its defaults, so a role cannot be listed without
// a value or the other way round.
template<typename Row>
QList<QByteArray> RowRoles()
{
    const QVariantMap values = Row{}.ToMap();
    QList<QByteArray> roles;
    roles.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        roles.append(it.key().toLatin1());
    }
    return roles;
}

} // namespace Tollgard::App::Pages
