#pragma once

#include <QStringView>

#include <optional>

namespace Tollgard::Core {

// The text from the first `open` to the last `close` of the output, both
// included; nothing when there is no `open` or the last `close` lies before
// it. Listing scripts may print warnings around their JSON, and this cut is
// how their readers find it.
std::optional<QStringView> CutBetween(QStringView output, QChar open, QChar close);

// Stands for a state a Windows listing did not report (Hyper-V machines, IIS
// sites and pools).
inline constexpr QStringView UnknownStateText = u"Unknown";

} // namespace Tollgard::Core
