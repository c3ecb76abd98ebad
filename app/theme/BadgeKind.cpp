#include "app/theme/BadgeKind.h"

namespace Tollgard::App::Theme {

BadgeGradient BadgeGradientOf(BadgeKind kind)
{
    switch (kind) {
    case BadgeKind::ProxmoxVe:
        return {QColor(0xFF, 0x8A, 0x3D), QColor(0xE5, 0x57, 0x0F)};
    case BadgeKind::BackupServer:
        return {QColor(0x3F, 0xC1, 0x8C), QColor(0x1E, 0x8E, 0x62)};
    case BadgeKind::Esxi:
        return {QColor(0x5B, 0x9B, 0xF0), QColor(0x2F, 0x5F, 0xC4)};
    case BadgeKind::Host:
        break;
    }
    // Hosts, and a kind this build does not know.
    return {QColor(0x7A, 0x86, 0x99), QColor(0x48, 0x52, 0x63)};
}

} // namespace Tollgard::App::Theme
