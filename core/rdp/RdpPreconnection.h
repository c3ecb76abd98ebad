#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Tollgard::Core::Rdp {

// The RDP Preconnection PDU version 2, the first bytes on a connection to a
// Hyper-V console listener: it names the virtual machine (its id as the blob).
class RdpPreconnectionPdu {
public:
    RdpPreconnectionPdu() = delete;

    // cbSize, Flags 0, Version 2, Id, cchPCB, then the blob in UTF-16LE with
    // one NUL. A blob of 65,535 UTF-16 code units or more does not fit cchPCB
    // and raises ArgumentOutOfRangeError rather than announcing a wrong count.
    static QByteArray BuildV2(const QString& blob, uint32_t id);
};

// On the Hyper-V path the bridge runs CredSSP itself and tells the web client
// that plain TLS was chosen; the client's MCS Connect Initial must then claim
// CredSSP as the selected protocol, as the server expects, and must not offer
// to skip the channel joins.
class McsConnectInitialPatcher {
public:
    McsConnectInitialPatcher() = delete;

    // Offsets inside the Client Core Data block (TS_UD_CS_CORE).
    static constexpr int EarlyCapabilityFlagsOffset = 144;
    static constexpr int ServerSelectedProtocolOffset = 212;
    static constexpr int MinimumCoreLength = 216;
    static constexpr quint16 CoreDataType = 0xC001;

    // A copy with serverSelectedProtocol = PROTOCOL_HYBRID and the
    // skip-channel-join flag cleared. The message comes back as it is (the same
    // array) unless it holds the GCC conference key and the client data key
    // followed by a Client Core Data block (type 0xC001) that declares and
    // holds at least 216 bytes.
    static QByteArray StripClientNetworkChannels(const QByteArray& message);
};

} // namespace Tollgard::Core::Rdp
