#include "core/http/CurlOrigin.h"

#include "core/async/EventLatch.h"
#include "core/http/CurlFailure.h"
#include "core/http/CurlLibrary.h"

#include <QSocketNotifier>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <utility>

namespace Tollgard::Core::Http {

namespace {

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

} // namespace

struct CurlOrigin::Transfer {
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    QByteArray Url;
    QByteArray Method;
    QByteArray Body;
    Admit Admits;
    Response Reply;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    CURLcode Code = CURLE_OK;
    bool Finished = false;
    Async::EventLatch Done;

    explicit Transfer(Admit admit) : Admits(std::move(admit)) {}
    ~Transfer()
    {
        if (Easy) {
            Curl().EasyCleanup(Easy);
        }
        Curl().SlistFreeAll(Headers);
    }

    static size_t Append(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        QByteArray& body = transfer->Reply.Body;
        if (body.isEmpty()) {
            // The whole body in one block when the reply declares its length
            // (a compressed reply's declared length is only a first guess).
            curl_off_t declared = -1;
            if (Curl().EasyGetinfo(transfer->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
                declared > 0 && declared <= MaximumReserve) {
                body.reserve(static_cast<qsizetype>(declared));
            }
        }
        body.append(data, static_cast<qsizetype>(size * count));
        return size * count;
    }
    // What a declared length may reserve before any of it has arrived: a
    // server that declares more and sends little must not hold much memory
    // per connection; a larger body grows as it comes.
    static constexpr curl_off_t MaximumReserve = 1024 * 1024;

    // Called for each certificate chain a handshake of this transfer's
    // connections presents, in place of the chain's own validation.
    static int VerifyPinned(X509_STORE_CTX* store, void* self)
    {
        QByteArray der;
        if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
            const int length = i2d_X509(leaf, nullptr);
            if (length > 0) {
                der.resize(length);
                auto* out = reinterpret_cast<unsigned char*>(der.data());
                i2d_X509(leaf, &out);
            }
        }
        if (static_cast<Transfer*>(self)->Admits(der)) {
            return 1;
        }
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        return 0;
    }

    // Each connection gets a TLS context of its own, made for the transfer
    // that opens it: the pin is its only check, a failed check ends the
    // handshake, and no session is kept to resume. A connection never
    // renegotiates, so the check never runs after its transfer has gone.
    static CURLcode SetUpContext(CURL*, void* context, void* self)
    {
        auto* ssl = static_cast<SSL_CTX*>(context);
        SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(ssl, &VerifyPinned, self);
        SSL_CTX_set_session_cache_mode(ssl, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(ssl, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
        return CURLE_OK;
    }
};

CurlOrigin::CurlOrigin(int connections) : m_keepEasy(static_cast<std::size_t>(connections))
{
    CURLM* multi = Curl().MultiInit();
    m_multi = multi;
    Curl().MultiSetopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlOrigin::OnSocket);
    Curl().MultiSetopt(multi, CURLMOPT_SOCKETDATA, this);
    Curl().MultiSetopt(multi, CURLMOPT_TIMERFUNCTION, &CurlOrigin::OnTimer);
    Curl().MultiSetopt(multi, CURLMOPT_TIMERDATA, this);
    Curl().MultiSetopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(connections));
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Drive(CURL_SOCKET_TIMEOUT, 0); });
}

CurlOrigin::~CurlOrigin()
{
    // Every transfer has left (each holds the origin while it runs); this
    // closes the kept-alive connections.
    for (void* easy : m_idleEasy) {
        Curl().EasyCleanup(static_cast<CURL*>(easy));
    }
    Curl().MultiCleanup(Multi(m_multi));
}

int CurlOrigin::OnSocket(void*, int socket, int what, void* self, void*)
{
    static_cast<CurlOrigin*>(self)->Watch(socket, what);
    return 0;
}

int CurlOrigin::OnTimer(void*, long milliseconds, void* self)
{
    auto& timer = static_cast<CurlOrigin*>(self)->m_timer;
    if (milliseconds < 0) {
        timer.stop();
    } else {
        timer.start(static_cast<int>(milliseconds));
    }
    return 0;
}

void CurlOrigin::Watch(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto found = m_sockets.find(socket);
        if (found != m_sockets.end()) {
            for (const auto* notifier : {&found->second.Read, &found->second.Write}) {
                if (*notifier) {
                    (*notifier)->setEnabled(false);
                }
            }
        }
        return;
    }
    Notifiers& notifiers = m_sockets[socket];
    const auto want = [this, socket](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, bool on) {
        if (!notifier) {
            if (!on) {
                return;
            }
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            const int event = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                             [this, socket, event] { Drive(socket, event); });
        }
        notifier->setEnabled(on);
    };
    want(notifiers.Read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    want(notifiers.Write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlOrigin::Drive(int socket, int events)
{
    m_driving = true;
    int running = 0;
    Curl().MultiSocketAction(Multi(m_multi), socket, events, &running);
    m_driving = false;
    CollectFinished();
}

void CurlOrigin::CollectFinished()
{
    int pending = 0;
    while (CURLMsg* message = Curl().MultiInfoRead(Multi(m_multi), &pending)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        Curl().EasyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode code = message->data.result;
        Curl().MultiRemoveHandle(Multi(m_multi), message->easy_handle);
        if (transfer) {
            transfer->Code = code;
            transfer->Finished = true;
            transfer->Done.Fire(0);
        }
    }
}

void* CurlOrigin::TakeEasy()
{
    if (!m_idleEasy.empty()) {
        void* easy = m_idleEasy.back();
        m_idleEasy.pop_back();
        return easy;
    }
    CURL* e = Curl().EasyInit();
    if (!e) {
        return nullptr;
    }
    Curl().EasySetopt(e, CURLOPT_PROTOCOLS_STR, "https");
    Curl().EasySetopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Curl().EasySetopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().EasySetopt(e, CURLOPT_TCP_NODELAY, 1L);
    // Straight to the server, as the rest of the application's managed
    // systems: no proxy from the environment.
    Curl().EasySetopt(e, CURLOPT_PROXY, "");
    Curl().EasySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().EasySetopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // The pin replaces the chain and host-name checks (set up per connection
    // in SetUpContext); no authority file is read, no session kept.
    Curl().EasySetopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    Curl().EasySetopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
    Curl().EasySetopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    Curl().EasySetopt(e, CURLOPT_CAINFO, nullptr);
    Curl().EasySetopt(e, CURLOPT_CAPATH, nullptr);
    Curl().EasySetopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    Curl().EasySetopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::SetUpContext);
    Curl().EasySetopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Append);
    return e;
}

void CurlOrigin::KeepEasy(void* easy)
{
    auto* e = static_cast<CURL*>(easy);
    if (m_idleEasy.size() >= m_keepEasy) {
        Curl().EasyCleanup(e);
        return;
    }
    // Nothing of the request that ended stays pointed at: its transfer,
    // headers and body are gone.
    Curl().EasySetopt(e, CURLOPT_PRIVATE, nullptr);
    Curl().EasySetopt(e, CURLOPT_HTTPHEADER, nullptr);
    Curl().EasySetopt(e, CURLOPT_SSL_CTX_DATA, nullptr);
    Curl().EasySetopt(e, CURLOPT_ERRORBUFFER, nullptr);
    Curl().EasySetopt(e, CURLOPT_WRITEDATA, nullptr);
    Curl().EasySetopt(e, CURLOPT_POSTFIELDS, nullptr);
    Curl().EasySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    m_idleEasy.push_back(e);
}

QCoro::Task<Result<CurlOrigin::Response>> CurlOrigin::SendAsync(Request request, Admit admit,
                                                                Async::CancellationToken token)
{
    auto transfer = std::make_unique<Transfer>(std::move(admit));
    transfer->Easy = static_cast<CURL*>(TakeEasy());
    if (!transfer->Easy) {
        co_return Fail(Failure(FailureKind::Failed, QStringLiteral("The HTTP client could not be created."),
                               UserText::Reason("http.clientUnavailable"), FailureStage::Connect));
    }
    transfer->Url = request.Url.toEncoded();
    transfer->Method = request.Method;
    for (const auto& [name, value] : std::as_const(request.Headers)) {
        transfer->Headers = Curl().SlistAppend(transfer->Headers, QByteArray(name + ": " + value).constData());
    }
    // No "Expect: 100-continue" round trip before a body.
    transfer->Headers = Curl().SlistAppend(transfer->Headers, "Expect:");

    // Everything a request sets, each time: a handle kept from an earlier
    // request must not send that request's method, headers or body.
    CURL* e = transfer->Easy;
    Curl().EasySetopt(e, CURLOPT_PRIVATE, transfer.get());
    Curl().EasySetopt(e, CURLOPT_URL, transfer->Url.constData());
    Curl().EasySetopt(e, CURLOPT_HTTPHEADER, transfer->Headers);
    Curl().EasySetopt(e, CURLOPT_CUSTOMREQUEST, transfer->Method != "GET" ? transfer->Method.constData() : nullptr);
    if (request.Body) {
        transfer->Body = *request.Body;
        Curl().EasySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->Body.size()));
        Curl().EasySetopt(e, CURLOPT_POSTFIELDS, transfer->Body.constData());
    } else {
        Curl().EasySetopt(e, CURLOPT_POSTFIELDS, nullptr);
        Curl().EasySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
        Curl().EasySetopt(e, CURLOPT_HTTPGET, 1L);
    }
    Curl().EasySetopt(e, CURLOPT_SSL_CTX_DATA, transfer.get());
    Curl().EasySetopt(e, CURLOPT_ERRORBUFFER, transfer->ErrorBuffer);
    Curl().EasySetopt(e, CURLOPT_WRITEDATA, transfer.get());

    if (Curl().MultiAddHandle(Multi(m_multi), e) != CURLM_OK) {
        co_return Fail(Failure(FailureKind::Failed, QStringLiteral("The HTTP client could not start the request."),
                               UserText::Reason("http.clientUnavailable"), FailureStage::Connect));
    }
    // Started at once (on a kept-alive connection: written at once) rather
    // than from the zero time-out libcurl asks for, one turn of the event
    // loop later. Never from inside libcurl's own callbacks.
    if (!m_driving) {
        Drive(CURL_SOCKET_TIMEOUT, 0);
    }
    const int woken = co_await transfer->Done.WaitAsync(token);
    if (woken == Async::EventLatch::Canceled || !transfer->Finished) {
        if (!transfer->Finished) {
            Curl().MultiRemoveHandle(Multi(m_multi), e);
        }
        throw Async::OperationCanceledError();
    }
    if (transfer->Code != CURLE_OK) {
        co_return Fail(CurlFailureOf(e, transfer->Code, transfer->ErrorBuffer));
    }
    Response response = std::move(transfer->Reply);
    long status = 0;
    Curl().EasyGetinfo(e, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    // Only a handle whose transfer ended normally serves again; the others
    // go with their transfer.
    KeepEasy(std::exchange(transfer->Easy, nullptr));
    co_return response;
}

} // namespace Tollgard::Core::Http
