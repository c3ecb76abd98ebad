#include "app/pages/consoles/ConsoleWebAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Tollgard::App::Pages {

QUrl ConsoleWebAssetUrl(const QString& client)
{
    QStringList roots;
    const QString configured = qEnvironmentVariable("TOLLGARD_WEB_DIR");
    if (!configured.isEmpty()) {
        roots << configured;
    }
    if (QCoreApplication::instance()) {
        roots << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/tollgard/web"));
    }
    roots << QStringLiteral(TOLLGARD_WEB_BUILD_DIR);
    for (const QString& root : roots) {
        const QFileInfo page(QDir(root).filePath(client + QStringLiteral("/index.html")));
        if (page.isFile()) {
            return QUrl::fromLocalFile(page.canonicalFilePath());
        }
    }
    return QUrl::fromLocalFile(QDir(roots.last()).filePath(client + QStringLiteral("/index.html")));
}

} // namespace Tollgard::App::Pages
