#include "core/common/RemoteUpload.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Tollgard::Core {

namespace {

qsizetype LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString RemoteUpload::FileName(const QString& remotePath) { return remotePath.mid(LastSeparator(remotePath) + 1); }

QString RemoteUpload::TemporaryPath(const QString& remotePath)
{
    const qsizetype separator = LastSeparator(remotePath);
    const QString folder = remotePath.left(separator + 1);
    const quint32 random = QRandomGenerator::global()->generate();
    return folder + QLatin1Char('.') + FileName(remotePath) + QLatin1Char('.') +
           QString::number(random, 16).rightJustified(8, QLatin1Char('0')) + QStringLiteral(".part");
}

} // namespace Tollgard::Core
