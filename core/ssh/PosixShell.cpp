#include "core/ssh/PosixShell.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace Tollgard::Core::Ssh::PosixShell {

QByteArray EarlierRunMarker() { return QByteArrayLiteral("An earlier run of this read still runs on the host."); }

QByteArray NewRunMark()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArrayLiteral("tollgard-run-") + QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

StandardErrorParts SplitStandardError(const QByteArray& standardError, const QByteArray& runMark)
{
    const QByteArray line = runMark + '\n';
    const qsizetype at = runMark.isEmpty() ? -1 : standardError.indexOf(line);
    if (at < 0) {
        return {{}, standardError};
    }
    return {standardError.left(at), standardError.mid(at + line.size())};
}

bool EarlierRunRefused(std::optional<int> exitStatus, const QByteArray& runStandardError)
{
    if (exitStatus != EarlierRunExitStatus) {
        return false;
    }
    // The body never ran: the first line is the script's own. Whatever a
    // login's exit handler may add after it does not count.
    const qsizetype end = runStandardError.indexOf('\n');
    return runStandardError.left(end < 0 ? runStandardError.size() : end).trimmed() == EarlierRunMarker();
}

namespace {

// A copy that was given up and ended by nothing but the watchdog is gone
// by this long after its bound (the watchdog's TERM, then KILL 2 s later).
constexpr int LockSlackSeconds = 5;

// The lock of a read: a folder in the host's temporary folder, named by the
// account and the read, holding the process id of the copy that runs, the
// time by which it is surely gone and the boot it runs in. A live copy's
// lock keeps a read run again ($a set) from starting; any other read runs
// beside it without a lock. A folder another account owns is not trusted:
// the read runs without a lock. The copy clears its lock when it ends, also
// by a signal it can catch; a lock whose copy has gone otherwise (a KILL, a
// host that restarted; a zombie nobody has reaped yet counts as gone) is
// taken over.
// Every read runs these lines, so they start no process but the mkdir: the
// account is the login name the server sets (its number only where that is
// missing or odd), and the clock is the kernel's uptime, read by the shell
// itself, with the boot it counts from (date where there is no /proc).
QString LockLines(const QString& key, bool again)
{
    return QStringLiteral(R"SH(a=@AGAIN@
u=${LOGNAME-}
case $u in ''|*[![:alnum:]._-]*) u=$(id -u 2>/dev/null) ;; esac
case $u in ''|*[![:alnum:]._-]*) ;; *) l=${TMPDIR:-/tmp}/.tollgard-$u-@KEY@ ;; esac
if read n b 2>/dev/null </proc/uptime && read b 2>/dev/null </proc/sys/kernel/random/boot_id; then n=${n%%.*}
else n=$(date +%s 2>/dev/null); b=-
fi
case $n in ''|*[!0-9]*) n=0 ;; esac
if [ -n "$l" ] && ! mkdir "$l" 2>/dev/null; then
if [ -O "$l" ] && read p e c 2>/dev/null <"$l/o" && [ "$c" = "$b" ] && kill -0 "$p" 2>/dev/null && [ "$n" -lt "$e" ] &&
{ s=; read -r s 2>/dev/null <"/proc/$p/stat"; case $s in *") Z "*) false ;; *) true ;; esac; }; then
[ -z "$a" ] || { echo "@MARK@" >&2; exit @STATUS@; }
l=
elif [ ! -O "$l" ] || ! { rm -rf "$l" && mkdir "$l"; } 2>/dev/null; then l=
fi
fi
[ -z "$l" ] || echo "$$ $((n+w+@SLACK@)) $b" >"$l/o"
trap '[ -z "$l" ] || rm -rf "$l"; exit 143' TERM
trap '[ -z "$l" ] || rm -rf "$l"; exit 129' HUP
trap '[ -z "$l" ] || rm -rf "$l"; exit 130' INT
)SH")
        .replace(QStringLiteral("@AGAIN@"), again ? QStringLiteral("1") : QString())
        .replace(QStringLiteral("@MARK@"), QString::fromLatin1(EarlierRunMarker()))
        .replace(QStringLiteral("@STATUS@"), QString::number(EarlierRunExitStatus))
        .replace(QStringLiteral("@KEY@"), key)
        .replace(QStringLiteral("@SLACK@"), QString::number(LockSlackSeconds));
}

} // namespace

QString Quote(const QString& text)
{
    // A single quote cannot stand inside single quotes: close the word, add
    // an escaped quote, open it again. sh reads nothing else inside them.
    QString quoted = text;
    quoted.replace(u'\'', QLatin1StringView("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString CommandLine() { return QStringLiteral("sh -s"); }

QByteArray Script(const QString& body, std::chrono::seconds bound, RunKind kind, const QByteArray& runMark)
{
    // The watchdog looks once a second whether the run is still there, so
    // it is gone within a second of the run; at the bound it signals the
    // session's process group (sshd makes one per session, with the login
    // shell at its head), TERM first, KILL for whatever ignores that. It
    // ignores TERM itself from then on, and the lock goes first, so a
    // new poll does not find it taken by a run that is ending.
    // `sleep` failing (there is none) ends the watchdog instead of letting
    // it count the bound away at once.
    // The body runs in a subshell with standard input closed: an exit in it
    // ends it alone, nothing in it reads the rest of this script, and none of
    // the script's own variables is set in it.
    // The mark first, before anything of the script can fail: the login's
    // words end there. It is letters and digits alone (NewRunMark).
    QString script = QStringLiteral("echo %1 >&2\nw=%2\nl=\n").arg(QString::fromLatin1(runMark)).arg(bound.count());
    if (kind != RunKind::Action) {
        const QString key =
            QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
        script += LockLines(key, kind == RunKind::ReadAgain);
    }
    script += QStringLiteral(
        R"SH((i=0; while [ $i -lt $w ]; do sleep 1 || exit 0; kill -0 $$ 2>/dev/null || exit 0; i=$((i+1)); done
trap "" TERM; [ -z "$l" ] || rm -rf "$l"; kill -TERM 0; sleep 2; kill -KILL 0) </dev/null >/dev/null 2>&1 &
g=$!
(unset a b c e g l n p s u w
)SH");
    // Nothing is replaced in the body: it is the command as given.
    script += body;
    script += QStringLiteral(R"SH(
) </dev/null
r=$?
kill $g 2>/dev/null
[ -z "$l" ] || rm -rf "$l"
exit $r
)SH");
    return script.toUtf8();
}

} // namespace Tollgard::Core::Ssh::PosixShell
