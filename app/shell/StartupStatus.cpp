#include "app/shell/StartupStatus.h"

#include "app/localization/AppStrings.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Shell {
namespace {

QCoro::Task<> Check(QPointer<StartupStatus> status, std::shared_ptr<Core::ISecureStorage> storage)
{
    Core::SecureStorageAvailability availability;
    try {
        availability = co_await storage->CheckAvailabilityAsync();
    } catch (const std::exception& error) {
        availability = {false, QString::fromUtf8(error.what())};
    }
    // The window may be gone by the time the store answers.
    if (status && !availability.Available) {
        status->ReportSecureStorageFailure(availability.Message);
    }
}

} // namespace

void StartupStatus::CheckSecureStorage(std::shared_ptr<Core::ISecureStorage> storage)
{
    Check(QPointer<StartupStatus>(this), std::move(storage));
}

void StartupStatus::Watch(Platform::StoreChanges& changes)
{
    connect(&changes, &Platform::StoreChanges::storageFailed, this, &StartupStatus::ReportSecureStorageFailure);
}

void StartupStatus::ReportSecureStorageFailure(const QString& reason)
{
    const QString problem = Localization::Text("startup.secureStorageProblem", {reason});
    if (problem == m_secureStorageProblem) {
        return;
    }
    m_secureStorageProblem = problem;
    Q_EMIT Changed();
}

} // namespace Tollgard::App::Shell
