#include "app/framework/TurnIncubation.h"

namespace Tollgard::App::Framework {

TurnIncubation::TurnIncubation(std::chrono::milliseconds slice) : m_slice(slice)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    QObject::connect(&m_turn, &QTimer::timeout, [this] { OnTurn(); });
}

void TurnIncubation::incubatingObjectCountChanged(int count)
{
    if (count > 0 && !m_turn.isActive()) {
        m_turn.start();
    }
}

void TurnIncubation::OnTurn()
{
    incubateFor(static_cast<int>(m_slice.count()));
    if (incubatingObjectCount() > 0 && !m_turn.isActive()) {
        m_turn.start();
    }
}

} // namespace Tollgard::App::Framework
