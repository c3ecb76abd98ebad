// The credential store's payload.
#include "RecordRoundTrip.h"

#include "core/credentials/Credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRecordRoundTrip<std::optional<Tollgard::Core::Credentials::CredentialStorePayload>>(data, size);
    return 0;
}
