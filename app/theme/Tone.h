#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace Tollgard::App::Theme {

// The colour role of a status text, a mark or a button, as a view model says
// it. View models expose tones, never colours; markup turns a tone into the
// colour of the appearance in force with Theme.toneColor(tone, Theme.isDark)
// (StatusLine does this for a status text).
namespace ToneRoles {
Q_NAMESPACE
QML_NAMED_ELEMENT(Tone)

enum class Tone : std::int32_t {
    // Nothing to say: the text is hidden or drawn as ordinary text.
    None = 0,
    // Information, progress: secondary text.
    Neutral = 1,
    Success = 2,
    // Needs the user's attention: a changed fingerprint, a partial result.
    Warning = 3,
    // A failure, or an action that destroys something.
    Danger = 4,
    // The accent colour: the one action the page suggests.
    Accent = 5,
};
Q_ENUM_NS(Tone)

} // namespace ToneRoles

using ToneRoles::Tone;

} // namespace Tollgard::App::Theme
