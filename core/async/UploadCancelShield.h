#pragma once

#include "core/async/CancellationToken.h"

#include <atomic>

namespace Tollgard::Core::Async {

// Passes the caller's cancel on to an upload only until every byte is on the
// server; after that, finishing and putting the file in place run to their
// end, so a late cancel keeps a complete upload.
class UploadCancelShield {
public:
    explicit UploadCancelShield(const CancellationToken& caller);
    UploadCancelShield(const UploadCancelShield&) = delete;
    UploadCancelShield& operator=(const UploadCancelShield&) = delete;

    // The token the transfer observes.
    CancellationToken Token() const { return m_transfer.Token(); }
    // Every byte is sent; from any thread.
    void MarkAllSent() { m_allSent = true; }

private:
    std::atomic<bool> m_allSent{false};
    CancellationTokenSource m_transfer;
    CancellationRegistration m_registration;
};

} // namespace Tollgard::Core::Async
