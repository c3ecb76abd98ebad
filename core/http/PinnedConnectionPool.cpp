#include "core/http/PinnedConnectionPool.h"

#include "core/http/CurlOrigin.h"
#include "core/http/ReplyAwait.h"

#include <QNetworkAccessManager>
#include <QThread>

namespace Tollgard::Core::Http {

namespace {

std::shared_ptr<QNetworkAccessManager> Shared(QNetworkAccessManager* manager)
{
    // Replies resume coroutines from inside the manager's signals: it is
    // deleted from the event loop, never at once.
    return std::shared_ptr<QNetworkAccessManager>(manager, DeleteLater{});
}

} // namespace

std::shared_ptr<PinnedConnectionPool::Origin> PinnedConnectionPool::For(const QUrl& address,
                                                                        const std::optional<QString>& pin)
{
    const QThread* thread = QThread::currentThread();
    const QString origin = address.scheme().toLower() + QStringLiteral("://") + address.host().toLower() +
                           QLatin1Char(':') + QString::number(address.port(-1));
    const Key key{thread, origin, pin};
    std::lock_guard guard(m_mutex);
    auto found = m_origins.find(key);
    // A thread that ended may leave its address to a new one: a manager
    // living elsewhere is never handed out.
    if (found != m_origins.end() &&
        ((*found)->Curl ? (*found)->Curl->thread() : (*found)->Manager->thread()) == thread) {
        return *found;
    }
    auto made = std::make_shared<Origin>();
    if (pin) {
        made->Curl = std::shared_ptr<CurlOrigin>(new CurlOrigin(ConnectionsPerOrigin), DeleteLater{});
    } else {
        made->Manager = Shared(new QNetworkAccessManager());
    }
    m_origins.insert(key, made);
    return made;
}

std::shared_ptr<PinnedConnectionPool::Origin> PinnedConnectionPool::Single(
    std::unique_ptr<QNetworkAccessManager> manager)
{
    auto made = std::make_shared<Origin>();
    made->Manager = Shared(manager.release());
    return made;
}

qsizetype PinnedConnectionPool::Size() const
{
    std::lock_guard guard(m_mutex);
    return m_origins.size();
}

} // namespace Tollgard::Core::Http
