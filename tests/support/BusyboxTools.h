#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tollgard::Tests {

// A folder of busybox's applets (Debian's busybox package), one link per
// applet, to put alone on a PATH: commands then meet only what busybox
// systems (Alpine, OpenWrt, many NAS) offer.
struct BusyboxTools {
    // Why busybox cannot be used here, or nothing when it can.
    static std::optional<QString> UnavailableReason();

    // Links every applet but those in `except` into `folder` (made if
    // missing, readable by everyone); false when busybox could not list them.
    static bool Install(const QString& folder, const QStringList& except = {});
};

} // namespace Tollgard::Tests
