#pragma once

#include <QByteArray>

#include <optional>

namespace Tollgard::App::Shell {

// A backup file handed to the application from outside and not yet opened.
// The application object opens the backup page with it once the lock screen
// is gone (or at once without one) and clears it. Nothing fills it yet.
struct PendingSharedImport {
    static std::optional<QByteArray>& Bytes()
    {
        static std::optional<QByteArray> bytes;
        return bytes;
    }
};

} // namespace Tollgard::App::Shell
