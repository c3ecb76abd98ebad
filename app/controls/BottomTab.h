#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace Tollgard::App::Controls {

Q_NAMESPACE

// The segment the bottom tab bar shows as current. The search button has no
// member: it is never highlighted.
enum class BottomTab : int32_t {
    Dashboard = 0,
    Tools = 1,
    Settings = 2,
};
Q_ENUM_NS(BottomTab)

// QML: BottomTab.Dashboard, BottomTab.Tools, BottomTab.Settings.
namespace BottomTabForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Tollgard::App::Controls)
QML_NAMED_ELEMENT(BottomTab)
} // namespace BottomTabForeign

} // namespace Tollgard::App::Controls
