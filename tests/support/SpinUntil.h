#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace Tollgard::Tests {

// Runs this thread's event loop until the condition holds; false when it
// still does not after the time given (by default thirty seconds, many times
// what a state takes to come under the sanitizers on a loaded machine).
inline bool SpinUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace Tollgard::Tests
