#pragma once

#include <QString>
#include <QUrl>

namespace Tollgard::App::Pages {

// The local URL of a bundled web client ("terminal", "vnc", "rdp"): under
// $TOLLGARD_WEB_DIR when set, else an installed copy next to the executable
// (../share/tollgard/web), else the build tree's.
QUrl ConsoleWebAssetUrl(const QString& client);

} // namespace Tollgard::App::Pages
