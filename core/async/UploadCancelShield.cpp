#include "core/async/UploadCancelShield.h"

namespace Tollgard::Core::Async {

UploadCancelShield::UploadCancelShield(const CancellationToken& caller)
    : m_registration(caller.Register([this] {
          if (!m_allSent) {
              m_transfer.Cancel();
          }
      }))
{
}

} // namespace Tollgard::Core::Async
