#include "app/pages/parts/credentials/TestStatusLine.h"

#include <QPointer>

namespace Tollgard::App::Pages {

void TestStatusLine::Show(Theme::Tone tone, const QString& text)
{
    const bool same = tone == m_tone && text == m_text;
    m_failure.reset();
    m_tone = tone;
    m_text = text;
    if (!same) {
        Q_EMIT changed();
    }
    if (tone == Theme::Tone::Success) {
        Q_EMIT passed();
    }
}

void TestStatusLine::ShowFailure(const Framework::Failure& failure)
{
    const auto view = Framework::Failures::Describe(failure);
    Show(view.Tone, view.Text);
    m_failure = failure.Kind;
}

void TestStatusLine::DropFailure()
{
    // A changed or declined identity is about the host, which another
    // credential does not change.
    if (m_testing || !m_failure || *m_failure == Framework::Outcome::IdentityChanged ||
        *m_failure == Framework::Outcome::Declined) {
        return;
    }
    m_failure.reset();
    m_tone = Theme::Tone::None;
    m_text.clear();
    Q_EMIT changed();
}

std::shared_ptr<void> TestStatusLine::Begin(const QString& runningText)
{
    const quint64 run = ++m_run;
    m_testing = true;
    Show(Theme::Tone::Neutral, runningText);
    Q_EMIT changed();
    // The line may go with its page before the test's coroutine ends.
    QPointer<TestStatusLine> self(this);
    return std::shared_ptr<void>(nullptr, [self, run](void*) {
        if (self && self->m_testing && self->m_run == run) {
            self->m_testing = false;
            Q_EMIT self->changed();
        }
    });
}

void TestStatusLine::Stop()
{
    ++m_run;
    if (m_testing) {
        m_testing = false;
        Q_EMIT changed();
    }
}

} // namespace Tollgard::App::Pages
