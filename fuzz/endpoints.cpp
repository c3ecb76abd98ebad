// The endpoint list as the endpoint store keeps it.
#include "RecordRoundTrip.h"

#include "core/endpoints/EndpointConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRecordRoundTrip<std::optional<QList<Tollgard::Core::Endpoints::EndpointConfig>>>(data, size);
    return 0;
}
