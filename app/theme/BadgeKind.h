#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace Tollgard::App::Theme {

// The family an endpoint's badge is coloured for, as a view model says it;
// markup turns it into the badge's gradient with Theme.badgeStartColor(kind)
// and Theme.badgeEndColor(kind).
namespace BadgeKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(BadgeKind)

enum class BadgeKind : std::int32_t {
    // A Linux or Windows host, reached over SSH or RDP.
    Host = 0,
    ProxmoxVe = 1,
    BackupServer = 2,
    Esxi = 3,
};
Q_ENUM_NS(BadgeKind)

} // namespace BadgeKinds

using BadgeKinds::BadgeKind;

// The badge's gradient, top to bottom. White glyphs sit on both ends in
// either appearance, so the pair does not change with it.
struct BadgeGradient {
    QColor Start;
    QColor End;
};

BadgeGradient BadgeGradientOf(BadgeKind kind);

} // namespace Tollgard::App::Theme
