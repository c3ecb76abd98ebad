#pragma once

// Messages the web RDP client would send, and a reader of the gateway's
// answer, built with the DER writer and reader under test only where the
// bytes themselves are not what a test checks.

#include "core/rdp/Der.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Tollgard::Tests::Rdp {

using Core::Rdp::DerReader;
namespace DerTag = Core::Rdp::DerTag;
using Core::Rdp::DerWriter;

// A client X.224 Connection Request with an RDP_NEG_REQ for these protocols.
inline QByteArray ClientX224Request(quint8 protocols = 0x03)
{
    QByteArray request("\x03\x00\x00\x13\x0E\xE0\x00\x00\x00\x00\x00\x01\x00\x08\x00\x00\x00\x00\x00", 19);
    request[15] = static_cast<char>(protocols);
    return request;
}

// The same request with the routing cookie clients send before the
// RDP_NEG_REQ, which names the user: "Cookie: mstshash=<user>\r\n".
inline QByteArray ClientX224RequestWithCookie(const QByteArray& user)
{
    const QByteArray body = "\xE0\x00\x00\x00\x00\x00"
                            "Cookie: mstshash=" +
                            user + "\r\n" + QByteArray("\x01\x00\x08\x00\x03\x00\x00\x00", 8);
    QByteArray request("\x03\x00", 2);
    const int total = 4 + 1 + static_cast<int>(body.size());
    request.append(static_cast<char>(total >> 8)).append(static_cast<char>(total & 0xFF));
    request.append(static_cast<char>(body.size())).append(body);
    return request;
}

inline QByteArray CleanPathRequest(const QString& destination, const QByteArray& x224)
{
    DerWriter writer;
    writer.PushSequence();
    writer.PushSequence(DerTag::Context(0));
    writer.WriteInteger(3390);
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(2));
    writer.WriteUtf8String(destination);
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(6));
    writer.WriteOctetString(x224);
    writer.PopSequence();
    writer.PopSequence();
    return writer.Encode();
}

struct CleanPathResponse {
    int Version = 0;
    QByteArray X224;
    QList<QByteArray> Chain;
    QString ServerAddress;
};

inline CleanPathResponse ReadCleanPathResponse(const QByteArray& bytes)
{
    CleanPathResponse response;
    DerReader outer(bytes);
    DerReader fields = outer.ReadSequence();
    DerReader version = fields.ReadSequence(DerTag::Context(0));
    response.Version = version.ReadInteger();
    DerReader x224 = fields.ReadSequence(DerTag::Context(6));
    response.X224 = x224.ReadOctetString();
    DerReader chainField = fields.ReadSequence(DerTag::Context(7));
    DerReader chain = chainField.ReadSequence();
    while (chain.HasData()) {
        response.Chain.append(chain.ReadOctetString());
    }
    DerReader address = fields.ReadSequence(DerTag::Context(9));
    response.ServerAddress = address.ReadUtf8String();
    fields.ThrowIfNotEmpty();
    return response;
}

// A synthetic MCS Connect Initial: the GCC conference key, the client data
// key "Duca" with a two-byte PER length, then a Client Core Data block of
// `coreLength` bytes with the given early capability flags.
inline QByteArray McsConnectInitial(quint16 earlyCapabilityFlags, quint16 coreLength = 234, quint16 blockType = 0xC001)
{
    // TPKT, X.224 data, MCS Connect-Initial and GCC headers up to the
    // client data key (the lengths in them are not examined by anyone).
    static const char prefix[] = "\x03\x00\x01\x90\x02\xF0\x80\x7F\x65\x82\x01\x84\x04\x01\x01\x04\x01\x01\x01\x01\xFF"
                                 "\x30\x19\x02\x01\x22\x02\x01\x02\x02\x01\x00\x02\x01\x01\x02\x01\x00\x02\x01\x01"
                                 "\x02\x02\xFF\xFF\x02\x01\x02\x04\x82\x01\x23"
                                 "\x00\x05\x00\x14\x7C\x00\x01\x81\x1A\x00\x08\x00\x10\x00\x01\xC0\x00";
    QByteArray message(prefix, sizeof(prefix) - 1);
    message.append("Duca");
    message.append("\x81\x1C", 2);
    QByteArray core(coreLength, '\x5A');
    core[0] = static_cast<char>(blockType & 0xFF);
    core[1] = static_cast<char>(blockType >> 8);
    core[2] = static_cast<char>(coreLength & 0xFF);
    core[3] = static_cast<char>(coreLength >> 8);
    if (coreLength >= 146) {
        core[144] = static_cast<char>(earlyCapabilityFlags & 0xFF);
        core[145] = static_cast<char>(earlyCapabilityFlags >> 8);
    }
    if (coreLength >= 216) {
        core[212] = core[213] = core[214] = core[215] = 0;
    }
    message.append(core);
    message.append(QByteArray(24, '\x11')); // further blocks
    return message;
}

} // namespace Tollgard::Tests::Rdp
