#pragma once

#include "core/common/ISecureStorage.h"

namespace Tollgard::App::Platform {

// The secure store over QtKeychain: the Secret Service on Linux, the Keychain
// on macOS, the Credential Manager on Windows. Every value is one item of this
// application's service name under its key. There is no plaintext fallback:
// without a reachable backend every call fails, and CheckAvailabilityAsync says
// why, so the shell can warn before the user enters anything. Call it from a
// thread that runs a Qt event loop (the UI thread): the jobs finish through it.
class KeychainSecureStorage final : public Core::ISecureStorage {
public:
    static constexpr const char* DefaultServiceName = "Tollgard";

    explicit KeychainSecureStorage(QString serviceName = QString::fromLatin1(DefaultServiceName));

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override;
    QCoro::Task<> SetAsync(QString key, QString value) override;
    QCoro::Task<Core::SecureStorageAvailability> CheckAvailabilityAsync() override;

private:
    QString m_serviceName;
};

} // namespace Tollgard::App::Platform
