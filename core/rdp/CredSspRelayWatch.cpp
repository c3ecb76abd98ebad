#include "core/rdp/CredSspRelayWatch.h"

#include "core/rdp/CredSspClient.h"
#include "core/rdp/CredSspCodec.h"
#include "core/common/Errors.h"
#include "core/rdp/RdpTexts.h"

#include <QtEndian>

namespace Tollgard::Core::Rdp {

namespace {

// Messages of CredSSP are a few KiB; a length past this is not one.
constexpr qsizetype MaxMessageBytes = 64 * 1024;

// The whole length of the DER element at the front, once its header is in.
std::optional<qsizetype> ElementLength(const QByteArray& bytes)
{
    if (bytes.size() < 2) {
        return std::nullopt;
    }
    const auto first = static_cast<quint8>(bytes[1]);
    if (first < 0x80) {
        return 2 + first;
    }
    const int count = first & 0x7F;
    if (count == 0 || count > 3) {
        return -1;
    }
    if (bytes.size() < 2 + count) {
        return std::nullopt;
    }
    qsizetype length = 0;
    for (int i = 0; i < count; ++i) {
        length = (length << 8) | static_cast<quint8>(bytes[2 + i]);
    }
    return 2 + count + length;
}

} // namespace

std::optional<uint32_t> CredSspRelayWatch::SelectedProtocol(const QByteArray& confirm)
{
    // TPKT (4), X.224 CC (7), RDP_NEG_RSP: type 2, flags, length 8, protocol.
    if (confirm.size() != 19 || static_cast<quint8>(confirm[11]) != 0x02) {
        return std::nullopt;
    }
    return qFromLittleEndian<quint32>(confirm.constData() + 15);
}

CredSspRelayWatch::CredSspRelayWatch(const QByteArray& confirm)
{
    const std::optional<uint32_t> protocol = SelectedProtocol(confirm);
    if (protocol && (*protocol == Hybrid || *protocol == HybridEx)) {
        m_step = Step::Negotiating;
        m_extended = *protocol == HybridEx;
    }
}

std::optional<QByteArray> CredSspRelayWatch::TakeMessage(QByteArray& buffer)
{
    if (m_step == Step::Off || buffer.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qsizetype> length = ElementLength(buffer);
    if (static_cast<quint8>(buffer[0]) != 0x30 || (length && (*length < 0 || *length > MaxMessageBytes))) {
        // Not CredSSP (any more): the rest is the session's own.
        m_step = Step::Off;
        buffer.clear();
        return std::nullopt;
    }
    if (!length || buffer.size() < *length) {
        return std::nullopt;
    }
    QByteArray message = buffer.left(*length);
    buffer.remove(0, *length);
    return message;
}

void CredSspRelayWatch::FromClient(const QByteArray& bytes)
{
    if (m_step != Step::Negotiating) {
        return;
    }
    m_fromClient += bytes;
    while (const auto message = TakeMessage(m_fromClient)) {
        try {
            if (CredSsp::CredSspCodec::ParseResponse(*message).PubKeyAuth) {
                m_step = Step::ProofSent;
                m_fromClient.clear();
                return;
            }
        } catch (const Error&) {
            m_step = Step::Off;
            return;
        }
    }
}

void CredSspRelayWatch::FromServer(const QByteArray& bytes)
{
    if (m_step == Step::Off) {
        return;
    }
    m_fromServer += bytes;
    while (m_step != Step::Off) {
        if (m_step == Step::Authorizing) {
            if (m_fromServer.size() < 4) {
                return;
            }
            const auto result = qFromLittleEndian<quint32>(m_fromServer.constData());
            m_step = Step::Off;
            m_fromServer.clear();
            if (result == AccessDenied) {
                Refuse(Failure(FailureKind::AccessDenied, RdpTexts::EarlyAuthorizationDenied(), std::nullopt,
                               FailureStage::Login));
            }
            return;
        }
        const auto message = TakeMessage(m_fromServer);
        if (!message) {
            return;
        }
        CredSsp::CredSspCodec::TsRequest request;
        try {
            request = CredSsp::CredSspCodec::ParseResponse(*message);
        } catch (const Error&) {
            m_step = Step::Off;
            return;
        }
        if (request.ErrorCode) {
            const auto status = static_cast<uint32_t>(*request.ErrorCode);
            const QString code =
                QStringLiteral("0x") + QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0')).toUpper();
            const FailureKind kind = CredSsp::KindOfStatus(status);
            Refuse(Failure(kind, RdpTexts::WithErrorCode(RdpTexts::LoginRefusedByServer(), status),
                           kind == FailureKind::ProtocolError
                               ? std::optional(UserText::Reason("credssp.reply.refusedCode", {code}))
                               : std::nullopt,
                           FailureStage::Login));
            return;
        }
        if (m_step == Step::ProofSent && request.PubKeyAuth) {
            // The proof was taken; only the extended protocol says more.
            m_step = m_extended ? Step::Authorizing : Step::Off;
        }
    }
}

void CredSspRelayWatch::ServerClosed()
{
    if (m_step == Step::ProofSent) {
        Refuse(Failure(FailureKind::LoginRefused, RdpTexts::RelayedLoginRefused(), std::nullopt, FailureStage::Login));
    }
    m_step = Step::Off;
}

void CredSspRelayWatch::Refuse(Failure refusal)
{
    m_step = Step::Off;
    m_fromClient.clear();
    m_fromServer.clear();
    if (!m_refusal) {
        m_refusal = std::move(refusal);
    }
}

} // namespace Tollgard::Core::Rdp
