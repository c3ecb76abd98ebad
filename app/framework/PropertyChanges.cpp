#include "app/framework/PropertyChanges.h"

#include <QMetaProperty>

namespace Tollgard::App::Framework {

PropertyChanges::PropertyChanges(QObject& owner, const QMetaObject& type) : m_owner(owner), m_type(type)
{
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        if (type.property(i).hasNotifySignal()) {
            m_tracked.append(Tracked{i, QVariant()});
        }
    }
}

void PropertyChanges::Snapshot()
{
    for (auto& tracked : m_tracked) {
        tracked.Value = m_type.property(tracked.Index).read(&m_owner);
    }
}

void PropertyChanges::Notify()
{
    // All values first, then the signals: a handler that reads the owner
    // sees every change of this round at once.
    QList<int> changed;
    for (auto& tracked : m_tracked) {
        auto value = m_type.property(tracked.Index).read(&m_owner);
        if (value != tracked.Value) {
            tracked.Value = std::move(value);
            changed.append(tracked.Index);
        }
    }
    for (const int index : changed) {
        m_type.property(index).notifySignal().invoke(&m_owner, Qt::DirectConnection);
    }
}

} // namespace Tollgard::App::Framework
