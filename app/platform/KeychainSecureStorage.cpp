#include "app/platform/KeychainSecureStorage.h"

#include "app/localization/AppStrings.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace Tollgard::App::Platform {

Q_LOGGING_CATEGORY(keychainLog, "tollgard.keychain", QtInfoMsg)

namespace {

// The key under which the availability probe reads; nothing is ever stored there.
const QString AvailabilityProbeKey = QStringLiteral("tollgard.availability-probe");

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template<typename JobT>
using JobPtr = std::unique_ptr<JobT, JobDeleter>;

template<typename JobT>
JobPtr<JobT> MakeJob(const QString& serviceName, const QString& key)
{
    JobPtr<JobT> job(new JobT(serviceName));
    // The job is deleted by us, later, never by itself: a self-deleting job
    // could go away before the queued finished signal reaches the awaiter.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and resumes when it has finished. Job::start only queues the
// work, so the finished signal always comes after the awaiter connected.
QCoro::Task<> RunAsync(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// What the user is told: the kind of failure in the page's words. The
// backend's own text (D-Bus object paths and error names) goes to the log.
QString DescribeFailure(const QKeychain::Job& job)
{
    using Localization::Text;
    qCInfo(keychainLog).noquote() << "secure store: job failed:" << static_cast<int>(job.error()) << job.errorString();
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        return Text("storage.noBackend");
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Text("storage.accessDenied");
    default:
        return Text("storage.failed");
    }
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString serviceName, std::chrono::milliseconds refusalPause)
    : m_serviceName(std::move(serviceName)), m_refusalPause(refusalPause)
{
}

std::optional<QString> KeychainSecureStorage::PausedRefusal() const
{
    if (m_refusal && m_refusalClock.isValid() && m_refusalClock.elapsed() < m_refusalPause.count()) {
        return m_refusal;
    }
    return std::nullopt;
}

void KeychainSecureStorage::Refused(const QString& reason)
{
    m_refusal = reason;
    m_refusalClock.start();
}

void KeychainSecureStorage::PreloadBackend()
{
#if defined(Q_OS_LINUX)
    // The name and version QtKeychain asks for, so that its load finds this one.
    QThreadPool::globalInstance()->start([] { QLibrary(QStringLiteral("secret-1"), 0).load(); });
#endif
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::GetAsync(QString key)
{
    if (const auto refusal = PausedRefusal()) {
        throw Core::SecureStorageError(Core::FailureKind::Failed, *refusal);
    }
    ++m_jobsStarted;
    auto job = MakeJob<QKeychain::ReadPasswordJob>(m_serviceName, key);
    co_await RunAsync(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        const QString reason = DescribeFailure(*job);
        Refused(reason);
        throw Core::SecureStorageError(Core::FailureKind::Failed, reason);
    }
    m_refusal.reset();
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::SetAsync(QString key, QString value)
{
    if (const auto refusal = PausedRefusal()) {
        throw Core::SecureStorageError(Core::FailureKind::Failed, *refusal);
    }
    ++m_jobsStarted;
    auto job = MakeJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    job->setTextData(value);
    co_await RunAsync(job.get());
    if (job->error() != QKeychain::NoError) {
        const QString reason = DescribeFailure(*job);
        Refused(reason);
        throw Core::SecureStorageError(Core::FailureKind::Failed, reason);
    }
    m_refusal.reset();
}

QCoro::Task<Core::SecureStorageAvailability> KeychainSecureStorage::CheckAvailabilityAsync()
{
    if (const auto refusal = PausedRefusal()) {
        co_return Core::SecureStorageAvailability{false, *refusal};
    }
    ++m_jobsStarted;
    auto job = MakeJob<QKeychain::ReadPasswordJob>(m_serviceName, AvailabilityProbeKey);
    co_await RunAsync(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
        m_refusal.reset();
        co_return Core::SecureStorageAvailability{true, {}};
    }
    const QString reason = DescribeFailure(*job);
    Refused(reason);
    co_return Core::SecureStorageAvailability{false, reason};
}

} // namespace Tollgard::App::Platform
