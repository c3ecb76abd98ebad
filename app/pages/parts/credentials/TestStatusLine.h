#pragma once

#include "app/framework/Failure.h"
#include "app/theme/Tone.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

namespace Tollgard::App::Pages {

// The line under a Test button: what the last test found, in its tone, and
// whether a test runs (the button is disabled meanwhile). A page holds one
// per button; QML shows it with a StatusLine and a TestButton.
class TestStatusLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the page whose test it shows")
    Q_PROPERTY(QString text READ Text NOTIFY changed)
    Q_PROPERTY(int tone READ ToneValue NOTIFY changed)
    Q_PROPERTY(bool testing READ IsTesting NOTIFY changed)

public:
    explicit TestStatusLine(QObject* parent = nullptr) : QObject(parent) {}

    QString Text() const { return m_text; }
    Theme::Tone StatusTone() const { return m_tone; }
    int ToneValue() const { return static_cast<int>(m_tone); }
    bool IsTesting() const { return m_testing; }

    // A text in the tone the page chose for it (a success, a warning, a
    // neutral note); a test's failure goes through ShowFailure.
    void Show(Theme::Tone tone, const QString& text);
    void ShowFailure(const Framework::Failure& failure);
    // The failure the line shows goes: the choice the test was about (its
    // credential) changed. A running test, a passed one and a note stay.
    void DropFailure();

    // Marks the test as running and shows `runningText` until the returned
    // handle goes, however the test's coroutine ends.
    [[nodiscard]] std::shared_ptr<void> Begin(const QString& runningText);
    // Ends the running test at once, for a page that dropped it (hidden
    // midway): the button works again, and the dropped test's handle, when it
    // goes, changes nothing, also for a test begun since.
    void Stop();

Q_SIGNALS:
    void changed();
    // A test passed: the line now says so in the success tone.
    void passed();

private:
    QString m_text;
    Theme::Tone m_tone = Theme::Tone::None;
    // The kind of the failure shown; none for any other text.
    std::optional<Framework::Outcome> m_failure;
    bool m_testing = false;
    // The newest test begun; a handle ends only its own.
    quint64 m_run = 0;
};

} // namespace Tollgard::App::Pages
