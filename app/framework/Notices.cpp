#include "app/framework/Notices.h"

namespace Tollgard::App::Framework {

void Notices::Post(const QString& text, Theme::Tone tone)
{
    m_pending.append({text, tone});
    Q_EMIT changed();
}

void Notices::dismiss()
{
    if (!m_pending.isEmpty()) {
        m_pending.removeFirst();
        Q_EMIT changed();
    }
}

} // namespace Tollgard::App::Framework
