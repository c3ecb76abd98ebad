#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Esxi {

// What a WebMKS console needs to open a virtual machine's console.
struct EsxiWebMksTicket {
    // The host of the endpoint's address, not one named in the ticket reply.
    QString Host;
    // The ticket reply's port, 443 when it gave none that is usable.
    std::int32_t Port = 0;
    // Never empty in a ticket the service returns.
    QString Ticket;

    bool operator==(const EsxiWebMksTicket&) const = default;
};

struct EsxiWebMksTicketResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    bool CertificateMismatch = false;
    std::optional<EsxiWebMksTicket> Ticket;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words (an identity that is gone),
    // for the page; ErrorMessage then holds its key. Or a reason
    // (UserText::Reason): why the host refused or what in its reply could
    // not be read, for the page, while ErrorMessage says it in English for
    // the logs.
    std::optional<UserText> Statement;

    static EsxiWebMksTicketResult Ok(EsxiWebMksTicket ticket)
    {
        return {true, std::nullopt, false, std::move(ticket), FailureKind::None};
    }
    static EsxiWebMksTicketResult Failed(QString message, FailureKind kind)
    {
        return {false, std::move(message), false, std::nullopt, kind};
    }
    static EsxiWebMksTicketResult Failed(UserText statement, FailureKind kind)
    {
        EsxiWebMksTicketResult result = Failed(statement.ForLog(), kind);
        result.Statement = std::move(statement);
        return result;
    }
    static EsxiWebMksTicketResult Failed(QString message, FailureKind kind, std::optional<UserText> reason)
    {
        EsxiWebMksTicketResult result = Failed(std::move(message), kind);
        result.Statement = std::move(reason);
        return result;
    }
    // The message names the pinned and the presented fingerprints.
    static EsxiWebMksTicketResult CertMismatch(QString message)
    {
        return {false, std::move(message), true, std::nullopt, FailureKind::IdentityChanged};
    }

    bool operator==(const EsxiWebMksTicketResult&) const = default;
};

struct EsxiWebMksConnectResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    bool CertificateMismatch = false;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // The same in the application's own words, for the page.
    std::optional<UserText> Statement;

    static EsxiWebMksConnectResult Ok() { return {true, std::nullopt, false, FailureKind::None}; }
    static EsxiWebMksConnectResult Failed(QString message, FailureKind kind, std::optional<UserText> reason = {})
    {
        return {false, std::move(message), false, kind, std::move(reason)};
    }
    static EsxiWebMksConnectResult CertMismatch(QString message)
    {
        return {false, std::move(message), true, FailureKind::IdentityChanged};
    }

    bool operator==(const EsxiWebMksConnectResult&) const = default;
};

} // namespace Tollgard::Core::Esxi
