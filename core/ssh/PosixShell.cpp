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

QString Bounded(const QString& command, std::chrono::seconds bound)
{
    // Older busybox builds take "timeout -t SECS": their timeout fails the
    // probe and the command runs unbounded, as before.
    static const QString wrapper = Quote(QStringLiteral("if timeout 1 true >/dev/null 2>&1; then "
                                                        "exec timeout \"$0\" sh -c \"$1\"; fi; exec sh -c \"$1\""));
    // exec all the way down: the command's own end (a signal included) is
    // what the server reports, with no shell in between that turns a
    // signal into an exit status.
    return QStringLiteral("exec sh -c ") + wrapper + u' ' + QString::number(bound.count()) + u' ' + Quote(command);
}

} // namespace Tollgard::Core::Ssh::PosixShell
