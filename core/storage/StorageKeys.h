#pragma once

#include <QString>

// Every secure-store key the application uses, in one place so they stay
// distinct. The values are persisted: never change a text.
namespace Tollgard::Core::Storage::StorageKeys {

inline const QString Endpoints = QStringLiteral("tollgard.endpoints");
inline const QString Credentials = QStringLiteral("tollgard.credentials");
inline const QString HostSshConfigs = QStringLiteral("tollgard.host-ssh-configs");
inline const QString HyperVGuestSshConfigs = QStringLiteral("tollgard.hyperv-guest-ssh-configs");
inline const QString GuestDockerConfigs = QStringLiteral("tollgard.proxmox-guest-docker-configs");
inline const QString EsxiGuestDockerConfigs = QStringLiteral("tollgard.esxi-guest-docker-configs");
inline const QString WakeOnLanTargets = QStringLiteral("tollgard.wake-on-lan-targets");
inline const QString LegacySshKey = QStringLiteral("tollgard.legacy-ssh-key");
inline const QString NoIpAccount = QStringLiteral("tollgard.noip-account");
// The cloud merge's base: ids and content hashes of the last applied copy.
inline const QString CloudSyncBase = QStringLiteral("tollgard.cloud-sync-base");
// Followed by the id's 36-character text; 16 characters each.
inline const QString CertificatePinPrefix = QStringLiteral("tollgard.tlspin.");
inline const QString HostKeyPinPrefix = QStringLiteral("tollgard.sshpin.");

} // namespace Tollgard::Core::Storage::StorageKeys
