// The system files the device information reads: the kernel's route table and
// resolv.conf (which other programs write).
#include "core/diagnostics/DeviceNetworkInfoService.h"

#include <cstddef>
#include <cstdint>

using Tollgard::Core::Diagnostics::DeviceNetworkInfoService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const auto& [name, gateway] : DeviceNetworkInfoService::ParseDefaultGateways(text)) {
        if (gateway.protocol() != QAbstractSocket::IPv4Protocol) {
            __builtin_trap();
        }
    }
    for (const QString& server : DeviceNetworkInfoService::ParseResolvConf(text)) {
        if (QHostAddress(server).protocol() != QAbstractSocket::IPv4Protocol) {
            __builtin_trap();
        }
    }
    return 0;
}
