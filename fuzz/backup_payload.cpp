// The decrypted plaintext of a backup file.
#include "RecordRoundTrip.h"

#include "core/backup/BackupPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRecordRoundTrip<std::optional<Tollgard::Core::Backup::BackupPayload>>(data, size);
    return 0;
}
