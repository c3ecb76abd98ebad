#include "app/pages/files/RemotePaths.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace Tollgard::App::Pages::Files {

QString RemotePaths::Child(const QString& folder, const QString& name)
{
    return IsRoot(folder) ? Root() + name : folder + QLatin1Char('/') + name;
}

QString RemotePaths::Parent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('/'));
    return at > 0 ? trimmed.left(at) : Root();
}

QString RemotePaths::LocalFileName(const QString& remotePath)
{
    QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    for (QChar& c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QChar(0)) {
            c = QLatin1Char('_');
        }
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return FallbackFileName();
    }
    return name;
}

QString RemotePaths::FreeLocalPath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!QFileInfo::exists(candidate)) {
        return candidate;
    }
    // "report.tar.gz" keeps its whole ending: "report (2).tar.gz".
    const QFileInfo info(name);
    const QString stem = info.completeBaseName().isEmpty() ? name : info.baseName();
    const QString suffix = name.mid(stem.size());
    for (int n = 2;; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
}

bool RemotePaths::LooksLikeTextFile(const QString& name)
{
    static const std::array<QLatin1String, 16> TextEndings{
        QLatin1String(".txt"), QLatin1String(".log"),  QLatin1String(".conf"), QLatin1String(".cfg"),
        QLatin1String(".ini"), QLatin1String(".json"), QLatin1String(".xml"),  QLatin1String(".yaml"),
        QLatin1String(".yml"), QLatin1String(".md"),   QLatin1String(".csv"),  QLatin1String(".sh"),
        QLatin1String(".py"),  QLatin1String(".html"), QLatin1String(".css"),  QLatin1String(".js")};
    for (const auto& ending : TextEndings) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

std::optional<int> RemotePaths::ParsePort(const QString& text, int defaultPort)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return defaultPort;
    }
    bool ok = false;
    const int port = trimmed.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

} // namespace Tollgard::App::Pages::Files
