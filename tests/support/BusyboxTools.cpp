#include "tests/support/BusyboxTools.h"

#include "tests/support/RunProcess.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace Tollgard::Tests {

namespace {

constexpr const char* BusyboxPath = "/bin/busybox";

} // namespace

std::optional<QString> BusyboxTools::UnavailableReason()
{
    if (!QFile::exists(QString::fromLatin1(BusyboxPath))) {
        return QStringLiteral("busybox is not installed (see scripts/install-deps)");
    }
    return std::nullopt;
}

bool BusyboxTools::Install(const QString& folder, const QStringList& except)
{
    const auto listed = RunProcess(QString::fromLatin1(BusyboxPath), {QStringLiteral("--list")});
    if (listed.ExitCode != 0) {
        return false;
    }
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const QString& applet : QString::fromUtf8(listed.StdOut).split(u'\n', Qt::SkipEmptyParts)) {
        if (!except.contains(applet)) {
            QFile::link(QString::fromLatin1(BusyboxPath), folder + u'/' + applet.trimmed());
        }
    }
    return true;
}

} // namespace Tollgard::Tests
