#include "core/common/RemoteUpload.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace Tollgard::Core {

namespace {

qsizetype LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

const QLatin1String Mark(".tollgard-");
const QLatin1String Ending(".part");

// The temporary files the transfers of this process are writing, by name
// (the random part makes a name unique, whatever path a protocol spells).
struct Held {
    QMutex Lock;
    QStringList Names;
};

Held& Holds()
{
    static Held held;
    return held;
}

} // namespace

QString RemoteUpload::FileName(const QString& remotePath) { return remotePath.mid(LastSeparator(remotePath) + 1); }

QString RemoteUpload::FolderOf(const QString& remotePath) { return remotePath.left(LastSeparator(remotePath) + 1); }

UploadResult RemoteUpload::Kept(const QString& remotePath)
{
    return {Fail(Failure(FailureKind::Failed, UserText::Of("files.targetExists", {remotePath}))),
            {UploadRefusal::Exists}};
}

QString RemoteUpload::TemporaryPath(const QString& remotePath)
{
    const quint32 random = QRandomGenerator::global()->generate();
    return FolderOf(remotePath) + QLatin1Char('.') + FileName(remotePath) + Mark +
           QString::number(random, 16).rightJustified(8, QLatin1Char('0')) + Ending;
}

bool RemoteUpload::IsTemporaryName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tollgard-[0-9a-f]{8}\\.part$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(name).hasMatch();
}

bool RemoteUpload::IsLeftover(const QString& name, const QDateTime& lastWritten, const QDateTime& now)
{
    if (!IsTemporaryName(name) || !lastWritten.isValid()) {
        return false;
    }
    if (lastWritten.msecsTo(now) <= std::chrono::duration_cast<std::chrono::milliseconds>(LeftoverAge).count()) {
        return false;
    }
    Held& held = Holds();
    QMutexLocker locker(&held.Lock);
    return !held.Names.contains(name);
}

RemoteUpload::Hold::Hold(const QString& temporaryPath) : m_name(FileName(temporaryPath))
{
    Held& held = Holds();
    QMutexLocker locker(&held.Lock);
    held.Names.append(m_name);
}

RemoteUpload::Hold::~Hold()
{
    Held& held = Holds();
    QMutexLocker locker(&held.Lock);
    held.Names.removeOne(m_name);
}

} // namespace Tollgard::Core
