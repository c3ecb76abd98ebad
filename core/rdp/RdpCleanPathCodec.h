#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Tollgard::Core::Rdp {

// The web RDP client's first message: where to connect, and its X.224
// Connection Request (TPKT header included) to pass on.
struct RdCleanPathRequest {
    QString Destination;
    QByteArray X224ConnectionRequest;

    bool operator==(const RdCleanPathRequest&) const = default;
};

// The RDCleanPath PDU (version 1 of the published definition) between the web
// RDP client and its gateway: one DER SEQUENCE of explicitly tagged fields.
class RdpCleanPathCodec {
public:
    RdpCleanPathCodec() = delete;

    // The version the response announces (the definition's base 3389, plus 1).
    static constexpr int32_t ResponseVersion = 3390;

    // Reads the destination [2] and the X.224 PDU [6]; every other field is
    // skipped, in any order, the later of two equal fields wins. Raises
    // FormatError when either is missing and DerContentError for DER that is
    // not well formed.
    static RdCleanPathRequest ParseRequest(const QByteArray& bytes);

    // version [0], the server's X.224 confirm [6], its certificate chain [7]
    // (DER certificates, leaf first) and the server address [9].
    static QByteArray BuildResponse(const QByteArray& x224Response, const QList<QByteArray>& certificateChain,
                                    const QString& serverAddress);
};

} // namespace Tollgard::Core::Rdp
