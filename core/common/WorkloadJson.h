#pragma once

#include <QStringView>

#include <optional>

namespace Tollgard::Core {

// The text from the first `open` to the last `close` of the output, both
// included; nothing when there is no `open` or the last `close` lies before
// it. Listing scripts may print warnings around their JSON, and this cut is
// how their readers find it.
std::optional<QStringView> CutBetween(QStringView output, QChar open, QChar close);

} // namespace Tollgard::Core
