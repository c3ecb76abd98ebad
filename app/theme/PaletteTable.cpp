#include "app/theme/PaletteTable.h"

#include "core/common/Errors.h"

namespace Tollgard::App::Theme {

namespace {

struct ColourRow {
    const char16_t* Key;
    QRgb Value;
};

// Entries 1 to 19, 33 to 48 hold colours; 20 to 32 are brushes of an earlier
// colour. Built in this order so a brush always finds the colour it copies.
constexpr ColourRow HeadColours[] = {
    {u"AccentLight", 0xFF007AFF},  {u"AccentDark", 0xFF0A84FF},     {u"AccentDarkText", 0xFFFFFFFF},
    {u"PaleLavender", 0xFFDFD8F7}, {u"MediumLavender", 0xFF9880E5}, {u"DeepIndigo", 0xFF2B0B98},
    {u"Fuchsia", 0xFFD600AA},      {u"NightIndigo", 0xFF190649},    {u"White", 0xFFFFFFFF},
    {u"Black", 0xFF000000},        {u"NearBlack", 0xFF1F1F1F},      {u"Grey1", 0xFFE1E1E1},
    {u"Grey2", 0xFFC8C8C8},        {u"Grey3", 0xFFACACAC},          {u"Grey4", 0xFF919191},
    {u"Grey5", 0xFF6E6E6E},        {u"Grey6", 0xFF404040},          {u"Grey7", 0xFF212121},
    {u"Grey8", 0xFF141414},
};

constexpr const char16_t* BrushSources[] = {
    u"AccentLight", u"PaleLavender", u"DeepIndigo", u"White", u"Black", u"Grey1", u"Grey2",
    u"Grey3",       u"Grey4",        u"Grey5",      u"Grey6", u"Grey7", u"Grey8",
};

constexpr ColourRow TailColours[] = {
    {u"PageBackgroundDark", 0xFF0B121D},  {u"PageBackgroundLight", 0xFFE7EAF0}, {u"CardBackgroundDark", 0xFF1E2836},
    {u"CardBackgroundLight", 0xFFFFFFFF}, {u"CardStrokeDark", 0xFF2A3444},      {u"CardStrokeLight", 0xFFE2E5EA},
    {u"TextPrimaryDark", 0xFFFFFFFF},     {u"TextPrimaryLight", 0xFF101826},    {u"TextSecondaryDark", 0xFF8A94A6},
    {u"TextSecondaryLight", 0xFF6B7280},  {u"SuccessLight", 0xFF34C759},        {u"SuccessDark", 0xFF30D158},
    {u"WarningLight", 0xFFFF9500},        {u"WarningDark", 0xFFFF9F0A},         {u"DangerLight", 0xFFFF3B30},
    {u"DangerDark", 0xFFFF453A},
};

const PaletteEntry* Find(const QList<PaletteEntry>& entries, QStringView key)
{
    for (const auto& entry : entries) {
        if (entry.Key == key) {
            return &entry;
        }
    }
    return nullptr;
}

QList<PaletteEntry> Build()
{
    QList<PaletteEntry> entries;
    entries.reserve(48);
    for (const auto& row : HeadColours) {
        entries.append({QString::fromUtf16(row.Key), QColor::fromRgb(row.Value), false});
    }
    for (const auto* source : BrushSources) {
        const QString sourceKey = QString::fromUtf16(source);
        const QColor colour = Find(entries, sourceKey)->Value;
        entries.append({sourceKey + QStringLiteral("Brush"), colour, true});
    }
    for (const auto& row : TailColours) {
        entries.append({QString::fromUtf16(row.Key), QColor::fromRgb(row.Value), false});
    }
    return entries;
}

// Text tones, light and dark. The dark success and warning and the dark
// secondary text are the palette's own; the rest are darker (light) or
// lighter (dark) shades of the palette colour of their role.
struct ToneTextRow {
    Tone Role;
    QRgb Light;
    QRgb Dark;
};

constexpr ToneTextRow ToneText[] = {
    {Tone::Neutral, 0xFF5A6170, 0xFF8A94A6}, {Tone::Success, 0xFF1B7331, 0xFF30D158},
    {Tone::Warning, 0xFF9A4C00, 0xFFFF9F0A}, {Tone::Danger, 0xFFC4190F, 0xFFFF6961},
    {Tone::Accent, 0xFF0062CC, 0xFF409CFF},
};

} // namespace

const QList<PaletteEntry>& PaletteEntries()
{
    static const QList<PaletteEntry> entries = Build();
    return entries;
}

QColor PaletteColor(QStringView key)
{
    if (const auto* entry = Find(PaletteEntries(), key)) {
        return entry->Value;
    }
    // A caller's fault, never shown: the theme asks only for its own names.
    throw Core::ArgumentError(Core::FailureKind::Failed, QStringLiteral("No palette colour is named %1").arg(key));
}

QColor ToneTextColor(Tone tone, bool dark)
{
    // A value without a name (from a newer view model) reads as neutral.
    const ToneTextRow* found = &ToneText[0];
    for (const auto& row : ToneText) {
        if (row.Role == tone) {
            found = &row;
        }
    }
    return QColor::fromRgb(dark ? found->Dark : found->Light);
}

} // namespace Tollgard::App::Theme
