#include "app/platform/KeychainSecureStorage.h"

#include "app/localization/AppStrings.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace Tollgard::App::Platform {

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

QString DescribeFailure(const QKeychain::Job& job)
{
    using Localization::Text;
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        return Text("storage.noBackend", {job.errorString()});
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Text("storage.accessDenied", {job.errorString()});
    default:
        return Text("storage.failed", {job.errorString()});
    }
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString serviceName) : m_serviceName(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::GetAsync(QString key)
{
    auto job = MakeJob<QKeychain::ReadPasswordJob>(m_serviceName, key);
    co_await RunAsync(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw Core::SecureStorageError(DescribeFailure(*job));
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::SetAsync(QString key, QString value)
{
    auto job = MakeJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    job->setTextData(value);
    co_await RunAsync(job.get());
    if (job->error() != QKeychain::NoError) {
        throw Core::SecureStorageError(DescribeFailure(*job));
    }
}

QCoro::Task<Core::SecureStorageAvailability> KeychainSecureStorage::CheckAvailabilityAsync()
{
    auto job = MakeJob<QKeychain::ReadPasswordJob>(m_serviceName, AvailabilityProbeKey);
    co_await RunAsync(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
        co_return Core::SecureStorageAvailability{true, {}};
    }
    co_return Core::SecureStorageAvailability{false, DescribeFailure(*job)};
}

} // namespace Tollgard::App::Platform
