#pragma once

#include <functional>

class QQuickWindow;

namespace Tollgard::App::Shell {

// Lets a caller watch the start-up from outside (the first-frame benchmark):
// the name of each step as it ends, and the window once QML made it. The
// application passes none.
struct StartupProbe {
    std::function<void(const char* step)> StepDone;
    std::function<void(QQuickWindow& window)> WindowMade;
};

// The whole application: start-up, the event loop, the quit. Returns the
// process's exit status.
int RunApplication(int argc, char* argv[], const char* version, const StartupProbe& probe = {});

} // namespace Tollgard::App::Shell
