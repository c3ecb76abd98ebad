#pragma once

#include "app/theme/Tone.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace Tollgard::App::Framework {

// What the user must still hear of work whose page is gone: an action that
// ran to its end after its page was closed and failed there. The dashboard
// shows the oldest notice until it is dismissed, then the next.
class Notices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(QString text READ Text NOTIFY changed)
    Q_PROPERTY(int tone READ ToneValue NOTIFY changed)
    Q_PROPERTY(int count READ Count NOTIFY changed)

public:
    using QObject::QObject;

    struct Notice {
        QString Text;
        Theme::Tone Tone = Theme::Tone::None;
    };

    void Post(const QString& text, Theme::Tone tone);

    // The notice shown (the oldest one); empty when there is none.
    QString Text() const { return m_pending.isEmpty() ? QString() : m_pending.first().Text; }
    Theme::Tone Tone() const { return m_pending.isEmpty() ? Theme::Tone::None : m_pending.first().Tone; }
    int ToneValue() const { return static_cast<int>(Tone()); }
    int Count() const { return static_cast<int>(m_pending.size()); }

    // The shown notice was read: the next one shows.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    QList<Notice> m_pending;
};

} // namespace Tollgard::App::Framework
