#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

namespace Tollgard::App::Framework {

// Tells QML which of a view model's properties changed, each through its own
// NOTIFY signal, for forms whose values derive from one another (a kind that
// shows and hides sections, a credential list that refills pickers). The
// view model changes its state freely and calls Notify afterwards: every
// property of its class whose value differs from the last notified one emits
// its signal, and no other does, so a typed character repaints its field
// alone.
class PropertyChanges {
public:
    // The properties of `type` itself (not of its bases) that have a NOTIFY
    // signal. Call Snapshot once the owner is built.
    PropertyChanges(QObject& owner, const QMetaObject& type);

    // Takes the values QML reads first as the baseline.
    void Snapshot();
    void Notify();

private:
    struct Tracked {
        int Index;
        QVariant Value;
    };

    QObject& m_owner;
    const QMetaObject& m_type;
    QList<Tracked> m_tracked;
};

} // namespace Tollgard::App::Framework
