#pragma once

#include "core/tls/ICertificateTrustStore.h"

#include <QHash>

#include <mutex>

namespace Tollgard::Tests {

// Certificate pins kept in memory; counts reads and writes.
class InMemoryCertificateTrustStore final : public Core::Tls::ICertificateTrustStore {
public:
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override
    {
        std::optional<QString> pin;
        {
            std::lock_guard lock(m_mutex);
            ++Reads;
            if (auto found = m_pins.constFind(endpointId); found != m_pins.cend()) {
                pin = *found;
            }
        }
        co_return pin;
    }
    QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override
    {
        std::lock_guard lock(m_mutex);
        ++Saves;
        m_pins.insert(endpointId, fingerprint);
        co_return;
    }
    void SetPin(QUuid endpointId, const QString& fingerprint)
    {
        std::lock_guard lock(m_mutex);
        m_pins.insert(endpointId, fingerprint);
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_pins.clear();
    }

    int Reads = 0;
    int Saves = 0;

private:
    std::mutex m_mutex;
    QHash<QUuid, QString> m_pins;
};

} // namespace Tollgard::Tests
