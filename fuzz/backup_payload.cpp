// The decrypted plaintext of a backup file.
#include "RecordRoundTrip.h"

#include "core/export/BackupPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRecordRoundTrip<std::optional<Tollgard::Core::Export::BackupPayload>>(data, size);
    return 0;
}
