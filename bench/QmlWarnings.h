#pragma once

// The page benchmarks fail on any QML warning while they push, show and pop
// pages: each warning is printed as it comes and counted, and the run ends
// with a failure status when there was one.
#include "tests/support/QmlWarning.h"

#include <cstdio>

namespace QmlWarnings {

inline int& Count()
{
    static int count = 0;
    return count;
}

// Call once the application object exists.
inline void Install()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (Tollgard::Tests::IsQmlWarning(type, context, message)) {
            ++Count();
        }
    });
}

// The run's status: `status`, or a failure when QML warned.
inline int Verdict(int status)
{
    if (Count() > 0) {
        std::printf("FAILED: %d QML warnings (printed above)\n", Count());
        return 1;
    }
    return status;
}

} // namespace QmlWarnings
