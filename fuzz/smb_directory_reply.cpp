// The QUERY_DIRECTORY reply reader on arbitrary messages: every name comes
// from inside the body, and "." and ".." never come out.
#include "SmbReply.h"

using namespace Tollgard::Core::Smb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Tollgard::Fuzz::FuzzSmbReply(data, size, [](QByteArrayView body) {
        for (const SmbDirectoryEntry& entry : Smb2Session::ParseDirectoryEntries(body)) {
            if (entry.Name.size() * 2 > body.size() || entry.Name == QLatin1String(".") ||
                entry.Name == QLatin1String("..") || (entry.IsDirectory && entry.Size.has_value()))
                std::abort();
        }
    });
}
