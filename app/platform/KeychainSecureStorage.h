#pragma once

#include "core/common/ISecureStorage.h"

#include <QElapsedTimer>

#include <chrono>
#include <optional>

namespace Tollgard::App::Platform {

// The secure store over QtKeychain: the Secret Service on Linux, the Keychain
// on macOS, the Credential Manager on Windows. Every value is one item of this
// application's service name under its key. There is no plaintext fallback:
// without a reachable backend every call fails, and CheckAvailabilityAsync says
// why, so the shell can warn before the user enters anything. Call it from a
// thread that runs a Qt event loop (the UI thread): the jobs finish through it.
//
// A refused or failed access (the user closed the desktop's unlock prompt, a
// locked keyring) is not asked again at once: for refusalPause every call
// fails with the same reason without a new prompt, so one "Cancel" is not
// answered by another prompt moments later.
class KeychainSecureStorage final : public Core::ISecureStorage {
public:
    static constexpr const char* DefaultServiceName = "Tollgard";
    static constexpr std::chrono::milliseconds DefaultRefusalPause{std::chrono::minutes(2)};

    explicit KeychainSecureStorage(QString serviceName = QString::fromLatin1(DefaultServiceName),
                                   std::chrono::milliseconds refusalPause = DefaultRefusalPause);

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override;
    QCoro::Task<> SetAsync(QString key, QString value) override;
    QCoro::Task<Core::SecureStorageAvailability> CheckAvailabilityAsync() override;

    // Loads the Secret Service's client library on a pool thread. QtKeychain
    // loads it itself with the first request, on the UI thread, where its
    // few libraries (libsecret, GIO, GObject and theirs) cost the window's
    // first frame some milliseconds of the dynamic loader's lookups; loaded
    // beforehand, that request finds them there. Call once the window's own
    // libraries are loaded, so as not to hold up their loading instead.
    static void PreloadBackend();

    // How many requests reached the backend (each may prompt).
    int JobsStarted() const { return m_jobsStarted; }

private:
    std::optional<QString> PausedRefusal() const;
    void Refused(const QString& reason);

    QString m_serviceName;
    std::chrono::milliseconds m_refusalPause;
    std::optional<QString> m_refusal;
    QElapsedTimer m_refusalClock;
    int m_jobsStarted = 0;
};

} // namespace Tollgard::App::Platform
