#pragma once

#include "core/security/IBiometricAuthService.h"

#include <QString>

namespace Tollgard::App::Platform {

// Device-owner authentication through PAM: the account's own password,
// checked under the application's service name. Without a service file of its
// own PAM applies the system's default policy ("other"), which on Debian is
// the ordinary password check.
class BiometricAuthService final : public Core::Security::IBiometricAuthService {
public:
    static const QString ServiceName;

    // The account of the user running the application.
    BiometricAuthService();
    // Another account (tests use a throwaway one).
    explicit BiometricAuthService(QString userName);

    QCoro::Task<bool> IsAvailableAsync() override;
    QCoro::Task<bool> AuthenticateAsync(QString reason, QString password,
                                        Core::Async::CancellationToken token) override;

    QString UserName() const { return m_userName; }

private:
    QString m_userName;
};

} // namespace Tollgard::App::Platform
