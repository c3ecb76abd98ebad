#pragma once

#include "core/diagnostics/IWhoisService.h"

#include <QRegularExpression>

#include <chrono>
#include <optional>

namespace Tollgard::Core::Diagnostics {

class WhoisService : public IWhoisService {
public:
    static constexpr std::chrono::milliseconds QueryTimeout{10'000};
    static constexpr qint64 ReadChunkSize = 4096;
    // No further read starts once this much has arrived.
    static constexpr qint64 ReplyLimit = 65'536;

    struct Settings {
        QString RootWhoisServer = QStringLiteral("whois.iana.org");
        // Every exchange uses this port (43 for real servers).
        quint16 Port = 43;
        // The whole exchange with one server.
        std::chrono::milliseconds Timeout = QueryTimeout;
    };

    WhoisService() = default;
    explicit WhoisService(Settings settings) : m_settings(std::move(settings)) {}

    QCoro::Task<WhoisResult> LookupAsync(QString query, Async::CancellationToken ct) override;

    // The server named by the reply's first referral line, if any.
    static std::optional<QString> ParseReferServer(const QString& reply);
    static const QRegularExpression& ReferRegex();

private:
    static QCoro::Task<QString> QueryServerAsync(QString server, quint16 port, std::chrono::milliseconds timeout,
                                                 QString query, Async::CancellationToken token);

    Settings m_settings;
};

} // namespace Tollgard::Core::Diagnostics
