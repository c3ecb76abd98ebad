#pragma once

#include "app/theme/Tone.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

namespace Tollgard::App::Theme {

// One named colour of the application's look. A brush entry holds a copy of
// the colour of the entry it is named after, taken when the table is built.
struct PaletteEntry {
    QString Key;
    QColor Value;
    bool IsBrush = false;

    bool operator==(const PaletteEntry&) const = default;
};

// The single source of every colour: the QML singleton ThemePalette, the role
// pairs of Theme, SemanticColors and SurfaceTheme all read this table, so
// drawn controls and markup cannot drift apart. 48 entries, in a fixed order.
const QList<PaletteEntry>& PaletteEntries();

// The colour stored under a key (case-sensitive). An unknown key raises
// ArgumentError: every caller names a fixed key, so a miss is a programming
// error that must not pass as black.
QColor PaletteColor(QStringView key);

// The colour of text drawn in a tone (status lines, destructive buttons) in
// the light or the dark appearance. Each reads at a contrast of at least
// 4.5:1 on every surface of its appearance (page, card, dialog); the
// palette's own success, warning, danger and accent colours are too light on
// the light surfaces (and danger and accent too dark on the dark card) for
// text, so they stay for fills and marks. None and Neutral give the
// secondary-text tone.
QColor ToneTextColor(Tone tone, bool dark);

} // namespace Tollgard::App::Theme
