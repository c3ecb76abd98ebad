#pragma once

class QCoreApplication;

namespace Tollgard::App::Shell {

// Ends the event loop cleanly on SIGINT and SIGTERM, so a session logout or a
// Ctrl+C in the terminal runs the same shutdown as closing the window.
void QuitOnTerminationSignals(QCoreApplication& app);

} // namespace Tollgard::App::Shell
