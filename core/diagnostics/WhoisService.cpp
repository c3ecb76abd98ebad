#include "core/diagnostics/WhoisService.h"

#include "core/diagnostics/DiagnosticsLog.h"
#include "core/diagnostics/TcpAwait.h"

#include <QTcpSocket>
#include <QUrl>

namespace Tollgard::Core::Diagnostics {
namespace {

// Whois servers take ASCII: an internationalised domain name goes out in its
// ASCII form (punycode), as the registries hold it.
QByteArray EncodeWord(const QString& word)
{
    bool ascii = true;
    for (const QChar c : word) {
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii) {
        return word.toLatin1();
    }
    const QByteArray ace = QUrl::toAce(word);
    if (!ace.isEmpty()) {
        return ace;
    }
    // No domain name: by code point, so a character outside the BMP is one
    // question mark too.
    QByteArray bytes;
    for (const char32_t c : word.toUcs4()) {
        bytes.append(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return bytes;
}

QByteArray EncodeQuery(const QString& query)
{
    QByteArray bytes;
    bytes.reserve(query.size() + 2);
    qsizetype start = 0;
    // Word by word, keeping the white space between words as typed.
    while (start < query.size()) {
        qsizetype end = start;
        const bool space = query.at(start).isSpace();
        while (end < query.size() && query.at(end).isSpace() == space) {
            ++end;
        }
        bytes.append(EncodeWord(query.mid(start, end - start)));
        start = end;
    }
    return bytes + "\r\n";
}

} // namespace

const QRegularExpression& WhoisService::ReferRegex()
{
    // (*LF): in multi-line mode ^ matches at the start and after a LF only.
    static const QRegularExpression regex(QStringLiteral("(*LF)^refer:\\s*(\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::MultilineOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    return regex;
}

std::optional<QString> WhoisService::ParseReferServer(const QString& reply)
{
    const QRegularExpressionMatch match = ReferRegex().match(reply);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).trimmed();
}

QCoro::Task<QString> WhoisService::QueryServerAsync(QString server, quint16 port, std::chrono::milliseconds timeout,
                                                    QString query, Async::CancellationToken token)
{
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(timeout);
    QTcpSocket socket;
    qCDebug(diagnosticsLog).noquote() << QStringLiteral("Whois: asking %1 port %2").arg(server).arg(port);
    socket.connectToHost(server, port);
    const std::optional<QString> failure = co_await AwaitConnectedAsync(socket, deadline.Token());
    if (failure) {
        qCInfo(diagnosticsLog).noquote()
            << QStringLiteral("Whois: %1 port %2 unreachable: %3").arg(server).arg(port).arg(*failure);
        throw Error(KindOfSocketError(socket.error()), *failure);
    }
    socket.write(EncodeQuery(query));
    co_await AwaitWrittenAsync(socket, deadline.Token());
    QByteArray reply;
    while (reply.size() < ReplyLimit) {
        const QByteArray chunk = co_await ReadSomeAsync(socket, ReadChunkSize, deadline.Token());
        if (chunk.isEmpty()) {
            break;
        }
        reply += chunk;
    }
    socket.abort();
    co_return QString::fromUtf8(reply);
}

QCoro::Task<WhoisResult> WhoisService::LookupAsync(QString query, Async::CancellationToken ct)
{
    const QString trimmed = query.trimmed();
    const auto refuse = [](UserText why) {
        return WhoisResult{{}, Fail(Failure(FailureKind::InvalidInput, std::move(why)))};
    };
    if (trimmed.isEmpty()) {
        co_return refuse(UserText::Of("whois.queryEmpty"));
    }
    // A line break inside the query would make the server read further
    // queries from one lookup.
    if (trimmed.contains(QLatin1Char('\r')) || trimmed.contains(QLatin1Char('\n'))) {
        co_return refuse(UserText::Of("whois.singleLine"));
    }
    QString server = m_settings.RootWhoisServer;
    try {
        const QString root = co_await QueryServerAsync(server, m_settings.Port, m_settings.Timeout, trimmed, ct);
        const std::optional<QString> referral = ParseReferServer(root);
        if (!referral || referral->compare(m_settings.RootWhoisServer, Qt::CaseInsensitive) == 0) {
            co_return WhoisResult{server, root};
        }
        server = *referral;
        const QString referred = co_await QueryServerAsync(server, m_settings.Port, m_settings.Timeout, trimmed, ct);
        co_return WhoisResult{server, referred};
    } catch (const Async::OperationCanceledError&) {
        if (ct.IsCancellationRequested()) {
            throw;
        }
        qCInfo(diagnosticsLog).noquote() << QStringLiteral("Whois: no answer in time");
        co_return WhoisResult{server, Fail(Failure(FailureKind::TimedOut))};
    } catch (const Error& error) {
        co_return WhoisResult{server, Fail(Failure::Of(error))};
    }
}

} // namespace Tollgard::Core::Diagnostics
