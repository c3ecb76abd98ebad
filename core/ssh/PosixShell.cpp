#include "core/ssh/PosixShell.h"

namespace Tollgard::Core::Ssh::PosixShell {

QString Quote(const QString& text)
{
    // A single quote cannot stand inside single quotes: close the word, add
    // an escaped quote, open it again.
    QString quoted = text;
    quoted.replace(u'\'', QLatin1StringView("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace Tollgard::Core::Ssh::PosixShell
