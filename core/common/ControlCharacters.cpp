#include "core/common/ControlCharacters.h"

#include <algorithm>

namespace Tollgard::Core::ControlCharacters {

bool In(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace Tollgard::Core::ControlCharacters
