#pragma once

#include <QStringView>

namespace Tollgard::Core::ControlCharacters {

// Whether the text holds a C0 control character (U+0000 to U+001F: NUL,
// tab, line feed, carriage return and the rest) or DEL. In a value that
// goes into a header, a command line or a path, such a character can end it
// and start another (a second header, a second command) or cut it short.
bool In(QStringView text);

} // namespace Tollgard::Core::ControlCharacters
