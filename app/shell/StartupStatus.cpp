#include "app/shell/StartupStatus.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Shell {
namespace {

QCoro::Task<> Check(QPointer<StartupStatus> status, std::shared_ptr<Core::ISecureStorage> storage,
                    std::function<void(StartupStatus&, QString)> report)
{
    Core::SecureStorageAvailability availability;
    try {
        availability = co_await storage->CheckAvailabilityAsync();
    } catch (const std::exception& error) {
        availability = {false, QString::fromUtf8(error.what())};
    }
    // The window may be gone by the time the store answers.
    if (status && !availability.Available) {
        report(*status, QStringLiteral("Secure storage is not available, so endpoints, credentials and settings "
                                       "cannot be saved: %1")
                            .arg(availability.Message));
    }
}

} // namespace

void StartupStatus::CheckSecureStorage(std::shared_ptr<Core::ISecureStorage> storage)
{
    Check(QPointer<StartupStatus>(this), std::move(storage), [](StartupStatus& self, QString message) {
        self.m_secureStorageProblem = std::move(message);
        Q_EMIT self.Changed();
    });
}

} // namespace Tollgard::App::Shell
