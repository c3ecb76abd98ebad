#pragma once

#include "core/async/CancellationToken.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshConnector.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

namespace Tollgard::Core::Ssh {

// Listing scripts of Windows hosts print JSON whose reader ignores the exit
// status. This is the check that keeps a failed script from reading as an
// empty list: the listing fails with the script's trimmed standard error (or
// the exit-status text when that is blank) when no JSON was printed and the
// exit status is not 0 or standard error is not blank, and when the list came
// out empty with an exit status other than 0.
void CheckListingOutcome(const SshCommandResult& result, bool foundJson, bool emptyList);

// Runs a Windows listing script and reads its output with the parser, which
// has Parse and FindJson for that output.
template<typename Parser>
QCoro::Task<decltype(Parser::Parse(QStringView()))> RunJsonListingAsync(SshClient& client, QString command,
                                                                        Async::CancellationToken token)
{
    const SshCommandResult result =
        co_await SshEndpointOperations::ExecuteAsync(client, std::move(command), std::move(token));
    const QString output = QString::fromUtf8(result.StandardOutput);
    const bool foundJson = Parser::FindJson(output).has_value();
    // The script's own error text says more than the reader's complaint
    // about output that holds no JSON.
    CheckListingOutcome(result, foundJson, !foundJson);
    auto list = Parser::Parse(output);
    CheckListingOutcome(result, foundJson, list.isEmpty());
    co_return list;
}

// What every service that runs commands on a host over SSH shares: a
// demonstration endpoint is answered at once from canned data (through
// Monitoring::DemoAnswer); any other
// call makes exactly one connection through the connector, runs its
// commands one after another on it, and returns that operation's result
// unchanged. The services catch nothing themselves.
class SshServiceBase {
protected:
    explicit SshServiceBase(ISshConnector& connector) : m_connector(connector) {}

    // A result known before anything is sent, as a task.
    template<typename T>
    static Monitoring::PollTask<T> Ready(Monitoring::EndpointPollResult<T> result)
    {
        co_return result;
    }

    template<typename T>
    QCoro::Task<Monitoring::EndpointPollResult<T>> RunAsync(Endpoints::EndpointConfig endpoint,
                                                            SshEndpointOperations::Work<T> work,
                                                            Async::CancellationToken token)
    {
        return SshEndpointOperations::RunAsync<T>(m_connector, std::move(endpoint), std::move(work), std::move(token));
    }

    // An action: the token can stop the connect, before anything is sent,
    // but never the work once it runs. An action cut halfway (a restart
    // stopped between its stop and its start) leaves the object worse than
    // either outcome, so the work runs to its end, bounded by the
    // connection's idle time-out and by the command itself.
    template<typename T>
    QCoro::Task<Monitoring::EndpointPollResult<T>> RunActionAsync(Endpoints::EndpointConfig endpoint,
                                                                  SshEndpointOperations::Work<T> work,
                                                                  Async::CancellationToken token)
    {
        SshEndpointOperations::Work<T> uncancelled = [work = std::move(work)](SshClient& client,
                                                                              Async::CancellationToken) {
            return work(client, Async::CancellationToken::None());
        };
        return RunAsync<T>(std::move(endpoint), std::move(uncancelled), std::move(token));
    }

    // A listing of a Windows host: the demonstration list, or the listing
    // script run on one connection and read by the parser.
    template<typename Parser, typename DemoList>
    QCoro::Task<Monitoring::EndpointPollResult<decltype(Parser::Parse(QStringView()))>> WindowsListingAsync(
        Endpoints::EndpointConfig endpoint, QString command, DemoList demoList, Async::CancellationToken token)
    {
        using List = decltype(Parser::Parse(QStringView()));
        if (endpoint.IsDemo) {
            co_return Monitoring::DemoAnswer(std::move(endpoint), demoList());
        }
        // Named before the co_await: g++ 12 destroys a lambda temporary
        // inside a co_await expression twice.
        SshEndpointOperations::Work<List> work = JsonListingWork<Parser>(std::move(command));
        co_return co_await RunAsync<List>(std::move(endpoint), std::move(work), std::move(token));
    }

    template<typename Parser>
    static SshEndpointOperations::Work<decltype(Parser::Parse(QStringView()))> JsonListingWork(QString command)
    {
        return [command = std::move(command)](SshClient& client, Async::CancellationToken token) {
            return RunJsonListingAsync<Parser>(client, command, std::move(token));
        };
    }

    // One command on one connection; its standard output is the data, and
    // any exit status but 0 fails the result with the command's error text.
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RunRequiringSuccessAsync(Endpoints::EndpointConfig endpoint,
                                                                                  QString command,
                                                                                  Async::CancellationToken token);
    // RunRequiringSuccessAsync as an action (see RunActionAsync).
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RunActionRequiringSuccessAsync(
        Endpoints::EndpointConfig endpoint, QString command, Async::CancellationToken token);

private:
    ISshConnector& m_connector;
};

// The command line that runs a listing script on a Windows host: quiet, with
// the UTF-8 writers W and E defined, stopping at the first error, which
// leaves as one line on standard error with exit status 1.
QString WindowsListingCommand(const QString& body);

// Runs a script made by WindowsListingCommand whose output has no JSON
// cutting of its own: its standard output when it exited with 0, otherwise
// a failure with the host's reason (standard error, CLIXML decoded).
QCoro::Task<QString> RunWindowsScriptAsync(SshClient& client, QString command, Async::CancellationToken token);

} // namespace Tollgard::Core::Ssh
