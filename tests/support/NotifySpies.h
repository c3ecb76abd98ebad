#pragma once

#include <QMetaProperty>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

namespace Tollgard::Tests {

// Watches the NOTIFY signal of every property a class declares itself (not
// its bases'), to show which ones a change emitted.
class NotifySpies {
public:
    NotifySpies(QObject& object, const QMetaObject& type) { Watch(object, type); }

    // Watches another object's too (a part of the first, say).
    void Watch(QObject& object, const QMetaObject& type)
    {
        for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
            const auto property = type.property(i);
            if (property.hasNotifySignal()) {
                m_spies.push_back(std::make_unique<QSignalSpy>(&object, property.notifySignal()));
            }
        }
    }

    // The names of the signals emitted since the last call, sorted, each once.
    QStringList Take()
    {
        QStringList names;
        for (auto& spy : m_spies) {
            if (!spy->isEmpty()) {
                names.append(QString::fromLatin1(spy->signal()).section(QLatin1Char('('), 0, 0));
                spy->clear();
            }
        }
        names.sort();
        return names;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace Tollgard::Tests
