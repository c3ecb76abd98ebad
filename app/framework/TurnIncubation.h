#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

#include <chrono>

namespace Tollgard::App::Framework {

// Makes what QML makes asynchronously (the dashboard's cards, every
// asynchronous Loader) a slice per turn of the event loop, so that making
// them never holds the window for a frame. The window's own controller,
// where Qt Quick renders on the UI thread (the basic and software render
// loops), makes them in slices of about 10 ms: with the frame and the pages'
// other work of that turn, more than a frame. Set on the engine before it
// loads anything, and kept for the engine's life.
class TurnIncubation final : public QQmlIncubationController {
public:
    explicit TurnIncubation(std::chrono::milliseconds slice = DefaultSlice);

    static constexpr std::chrono::milliseconds DefaultSlice{2};

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void OnTurn();

    std::chrono::milliseconds m_slice;
    // A zero timer: each slice comes after what was already due (a frame,
    // input, other timers).
    QTimer m_turn;
};

} // namespace Tollgard::App::Framework
