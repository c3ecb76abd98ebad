#include "core/esxi/EsxiConsoleTicketService.h"

#include "core/esxi/EsxiLog.h"
#include "core/esxi/Vim25Replies.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/common/PinMismatchMessage.h"
#include "core/credentials/ICredentialStore.h"
#include "core/credentials/StoredValueCheck.h"
#include "core/http/HttpGet.h"
#include "core/http/ReplyAwait.h"
#include "core/http/ReplyTls.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/ssh/SshUrlParser.h"
#include "core/tls/ICertificateTrustStore.h"
#include "core/tls/TlsPinCheck.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamWriter>

namespace Tollgard::Core::Esxi {

namespace {

using Http::LaterPtr;

const QString SoapEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString VimNamespace = QStringLiteral("urn:vim25");
const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// The namespace and the API release this client speaks (vSphere 7.0); hosts
// of later releases answer it too.
const QByteArray SoapAction = QByteArrayLiteral("urn:vim25/7.0");
// A standalone host's root folder.
const QString RootFolderFallback = QStringLiteral("ha-folder-root");
const QString TraversalName = QStringLiteral("traverseView");

tl::unexpected<Failure> Failed(QString message, FailureKind kind, std::optional<UserText> reason,
                               FailureStage stage = FailureStage::Command)
{
    return Fail(Failure(kind, std::move(message), std::move(reason), stage));
}

namespace Texts {
// Each refusal in English for the logs and as a reason for the page; the
// host's fault string stands verbatim in both.
tl::unexpected<Failure> LoginFault(const QString& fault)
{
    return Failed(QStringLiteral("The host refused the login: ") + fault, FailureKind::LoginRefused,
                  UserText::Reason("esxi.reply.loginFault", {fault}), FailureStage::Login);
}
tl::unexpected<Failure> LookupFault(const QString& fault)
{
    return Failed(QStringLiteral("The host could not list its virtual machines: ") + fault, FailureKind::HostError,
                  UserText::Reason("esxi.reply.lookupFault", {fault}));
}
tl::unexpected<Failure> TicketFault(const QString& fault)
{
    return Failed(QStringLiteral("The host refused a console ticket: ") + fault, FailureKind::HostError,
                  UserText::Reason("esxi.reply.ticketFault", {fault}));
}
tl::unexpected<Failure> NoView()
{
    return Failed(QStringLiteral("The host returned no view of its virtual machines."), FailureKind::ProtocolError,
                  UserText::Reason("esxi.reply.noView"));
}
tl::unexpected<Failure> NoTicket()
{
    return Failed(QStringLiteral("The host returned no console ticket."), FailureKind::ProtocolError,
                  UserText::Reason("esxi.reply.noTicket"));
}
tl::unexpected<Failure> VmNotFound(const QString& name, std::int32_t vmId, const QStringList& seen)
{
    const QString listed = seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", "));
    return Failed(QStringLiteral("No virtual machine named '%1' (id %2) is on the host; it has: %3.")
                      .arg(name, QString::number(vmId), listed),
                  FailureKind::NotFound,
                  // Stated whole: the kind's own sentence speaks of files.
                  seen.isEmpty() ? UserText::Of("esxi.vmNotFoundNoneListed", {name, QString::number(vmId)})
                                 : UserText::Of("esxi.vmNotFound",
                                                {name, QString::number(vmId), seen.join(QStringLiteral(", "))}));
}
} // namespace Texts

// A request failure whose message is the result's (transport, time-out,
// unreadable reply).
class SoapError : public Error {
public:
    using Error::Error;
};

// One request body: an envelope around one vim25 method call. The writer
// escapes every text and attribute, so user names, passwords and machine
// names cannot change the document.
class SoapRequest {
public:
    explicit SoapRequest(const QString& method) : m_writer(&m_bytes)
    {
        m_writer.writeNamespace(SoapEnvelopeNamespace, QStringLiteral("soapenv"));
        m_writer.writeNamespace(VimNamespace, QStringLiteral("vim25"));
        m_writer.writeNamespace(XsiNamespace, QStringLiteral("xsi"));
        m_writer.writeStartElement(SoapEnvelopeNamespace, QStringLiteral("Envelope"));
        m_writer.writeStartElement(SoapEnvelopeNamespace, QStringLiteral("Body"));
        m_writer.writeStartElement(VimNamespace, method);
    }

    SoapRequest& Reference(const QString& element, const QString& type, const QString& value)
    {
        m_writer.writeStartElement(VimNamespace, element);
        m_writer.writeAttribute(QStringLiteral("type"), type);
        m_writer.writeCharacters(value);
        m_writer.writeEndElement();
        return *this;
    }
    SoapRequest& Text(const QString& element, const QString& text)
    {
        m_writer.writeTextElement(VimNamespace, element, text);
        return *this;
    }
    SoapRequest& Open(const QString& element)
    {
        m_writer.writeStartElement(VimNamespace, element);
        return *this;
    }
    SoapRequest& XsiType(const QString& type)
    {
        m_writer.writeAttribute(XsiNamespace, QStringLiteral("type"), type);
        return *this;
    }
    SoapRequest& Close()
    {
        m_writer.writeEndElement();
        return *this;
    }
    QByteArray Finish()
    {
        m_writer.writeEndDocument();
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

// The HTTP side of one call: one manager (so one cookie jar and connections
// that no other pin shares) for all its requests.
class SoapClient {
public:
    SoapClient(QUrl url, std::optional<QString> pin)
        : m_manager(new QNetworkAccessManager()), m_url(std::move(url)), m_pin(std::move(pin))
    {
    }

    const Tls::TlsPinCheck& Pin() const { return m_pin; }

    // The reply's document whatever its HTTP status: a fault comes with 500.
    QCoro::Task<QDomDocument> PostAsync(QByteArray body, Async::CancellationToken token)
    {
        QNetworkRequest request(m_url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        request.setRawHeader(QByteArrayLiteral("SOAPAction"), SoapAction);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        m_pin.Apply(request);
        LaterPtr<QNetworkReply> reply(m_manager->post(request, body));
        m_pin.Watch(reply.get());
        const Http::ReplyTlsWatch tls(reply.get());

        auto deadline = Async::CancellationTokenSource::CreateLinked({token});
        deadline.CancelAfter(EsxiConsoleTicketService::SoapTimeout);
        const bool stopped = co_await Http::AwaitReply(reply.get(), deadline.Token());
        if (stopped) {
            if (token.IsCancellationRequested()) {
                throw Async::OperationCanceledError();
            }
            throw SoapError(FailureKind::TimedOut, Http::TimedOutMessage(EsxiConsoleTicketService::SoapTimeout));
        }
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // A reply that names no error still failed: ProtocolError, never
            // a failure without a kind.
            const Core::Failure failed = tls.FailureWithoutStatus(*reply);
            if (failed.Statement) {
                throw SoapError(failed.Kind, reply->errorString(), *failed.Statement);
            }
            throw SoapError(failed.Kind, reply->errorString());
        }
        const QByteArray bytes = reply->readAll();
        reply.reset();

        // An HTML error page raises FormatError, which fails the call.
        QDomDocument document = Vim25Replies::Parse(bytes);
        co_return document;
    }

    // For DestroyView and Logout: nothing of the outcome matters to the call.
    QCoro::Task<> PostBestEffortAsync(QByteArray body, Async::CancellationToken token)
    {
        try {
            const QDomDocument ignored = co_await PostAsync(std::move(body), std::move(token));
        } catch (const Error&) {
        }
    }

private:
    LaterPtr<QNetworkAccessManager> m_manager;
    QUrl m_url;
    Tls::TlsPinCheck m_pin;
};

QCoro::Task<> LogoutBestEffortAsync(SoapClient& client, QString sessionManager)
{
    // On its own deadline: a cancelled call still ends its session.
    auto deadline = Async::CancellationTokenSource();
    deadline.CancelAfter(EsxiConsoleTicketService::SoapTimeout);
    QByteArray body = SoapRequest(QStringLiteral("Logout"))
                          .Reference(QStringLiteral("_this"), QStringLiteral("SessionManager"), sessionManager)
                          .Finish();
    co_await client.PostBestEffortAsync(std::move(body), deadline.Token());
}

struct ServiceContent {
    QString SessionManager;
    QString ViewManager;
    QString RootFolder;
    QString PropertyCollector;
};

// Steps after the service content; loggedIn is set once the login was
// accepted, so the caller ends the session whatever happens next.
QCoro::Task<EsxiWebMksTicketResult> AcquireOnClientAsync(SoapClient& client, ServiceContent content,
                                                         Credentials::IdentityCredential identity, QString host,
                                                         std::int32_t vmId, QString vmName, bool& loggedIn,
                                                         Async::CancellationToken token)
{
    const auto fault = [](const QDomDocument& reply) {
        return Vim25Replies::FindElementText(reply, QStringLiteral("faultstring"));
    };

    QByteArray loginBody =
        SoapRequest(QStringLiteral("Login"))
            .Reference(QStringLiteral("_this"), QStringLiteral("SessionManager"), content.SessionManager)
            .Text(QStringLiteral("userName"), identity.Username)
            .Text(QStringLiteral("password"), identity.Password)
            .Finish();
    const QDomDocument login = co_await client.PostAsync(std::move(loginBody), token);
    if (const auto text = fault(login)) {
        co_return Texts::LoginFault(*text);
    }
    loggedIn = true;

    QByteArray viewBody = SoapRequest(QStringLiteral("CreateContainerView"))
                              .Reference(QStringLiteral("_this"), QStringLiteral("ViewManager"), content.ViewManager)
                              .Reference(QStringLiteral("container"), QStringLiteral("Folder"), content.RootFolder)
                              .Text(QStringLiteral("type"), QStringLiteral("VirtualMachine"))
                              .Text(QStringLiteral("recursive"), QStringLiteral("true"))
                              .Finish();
    const QDomDocument viewReply = co_await client.PostAsync(std::move(viewBody), token);
    if (const auto text = fault(viewReply)) {
        co_return Texts::LookupFault(*text);
    }
    const QString view = Vim25Replies::FindElementText(viewReply, QStringLiteral("returnval")).value_or(QString());
    if (view.isEmpty()) {
        co_return Texts::NoView();
    }

    QByteArray propertiesBody =
        SoapRequest(QStringLiteral("RetrieveProperties"))
            .Reference(QStringLiteral("_this"), QStringLiteral("PropertyCollector"), content.PropertyCollector)
            .Open(QStringLiteral("specSet"))
            .Open(QStringLiteral("propSet"))
            .Text(QStringLiteral("type"), QStringLiteral("VirtualMachine"))
            .Text(QStringLiteral("pathSet"), QStringLiteral("name"))
            .Close()
            .Open(QStringLiteral("objectSet"))
            .Reference(QStringLiteral("obj"), QStringLiteral("ContainerView"), view)
            .Text(QStringLiteral("skip"), QStringLiteral("true"))
            .Open(QStringLiteral("selectSet"))
            .XsiType(QStringLiteral("TraversalSpec"))
            .Text(QStringLiteral("name"), TraversalName)
            .Text(QStringLiteral("type"), QStringLiteral("ContainerView"))
            .Text(QStringLiteral("path"), QStringLiteral("view"))
            .Text(QStringLiteral("skip"), QStringLiteral("false"))
            .Close()
            .Close()
            .Close()
            .Finish();
    const QDomDocument properties = co_await client.PostAsync(std::move(propertiesBody), token);

    // The view has served its purpose once the names are in; awaited, so the
    // request is never cut short by the end of the call.
    QByteArray destroyBody = SoapRequest(QStringLiteral("DestroyView"))
                                 .Reference(QStringLiteral("_this"), QStringLiteral("ContainerView"), view)
                                 .Finish();
    co_await client.PostBestEffortAsync(std::move(destroyBody), token);

    if (const auto text = fault(properties)) {
        co_return Texts::LookupFault(*text);
    }
    const Vim25Replies::VmLookup lookup = Vim25Replies::FindVmMoRefByName(properties, vmName);
    if (!lookup.Reference) {
        co_return Texts::VmNotFound(vmName, vmId, lookup.Names);
    }

    QByteArray ticketBody = SoapRequest(QStringLiteral("AcquireTicket"))
                                .Reference(QStringLiteral("_this"), QStringLiteral("VirtualMachine"), *lookup.Reference)
                                .Text(QStringLiteral("ticketType"), QStringLiteral("webmks"))
                                .Finish();
    const QDomDocument ticketReply = co_await client.PostAsync(std::move(ticketBody), token);
    if (const auto text = fault(ticketReply)) {
        co_return Texts::TicketFault(*text);
    }
    const QString ticket = Vim25Replies::FindElementText(ticketReply, QStringLiteral("ticket")).value_or(QString());
    if (ticket.isEmpty()) {
        co_return Texts::NoTicket();
    }
    const std::optional<std::int32_t> port = InvariantNumbers::ParseInt32(
        Vim25Replies::FindElementText(ticketReply, QStringLiteral("port")).value_or(QString()));
    co_return EsxiWebMksTicket{host, port && *port > 0 ? *port : EsxiConsoleTicketService::DefaultApiPort, ticket};
}

QUrl SdkUrl(const QString& host, std::int32_t port)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    if (port != EsxiConsoleTicketService::DefaultApiPort) {
        url.setPort(port);
    }
    url.setPath(QStringLiteral("/sdk"));
    if (!url.isValid() || url.host().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, QStringLiteral("The endpoint's address names no usable host."),
                            UserText::Of("esxi.addressNoHost"));
    }
    return url;
}

} // namespace

EsxiConsoleTicketService::EsxiConsoleTicketService(Credentials::ICredentialStore& credentials,
                                                   Tls::ICertificateTrustStore& trust, std::int32_t apiPort)
    : m_credentials(credentials), m_trust(trust), m_apiPort(apiPort)
{
}

QCoro::Task<Tls::TlsProbeResult> EsxiConsoleTicketService::ProbeCertificateAsync(QString host,
                                                                                 Async::CancellationToken token)
{
    QUrl base = SdkUrl(host, m_apiPort);
    base.setPath(QStringLiteral("/"));
    const QString baseText = base.toString();
    Tls::CertificateProbeService probe(QStringLiteral("sdk"), SoapTimeout);
    const Tls::TlsProbeResult result = co_await probe.ProbeAsync(baseText, token);
    co_return result;
}

QCoro::Task<EsxiWebMksTicketResult> EsxiConsoleTicketService::AcquireWebMksTicketAsync(
    Endpoints::EndpointConfig endpoint, std::int32_t vmId, QString vmName, Async::CancellationToken token)
{
    const Endpoints::EndpointAuth& auth = endpoint.Auth;
    if (auth.Method != Endpoints::AuthMethod::Identity || !auth.CredentialId) {
        co_return Fail(
            Failure(FailureKind::InvalidInput, UserText::Of("esxi.consoleNeedsIdentity"), FailureStage::Login));
    }
    const QList<Credentials::IdentityCredential> identities = co_await m_credentials.GetIdentitiesAsync();
    const auto identity = std::find_if(identities.begin(), identities.end(),
                                       [&auth](const auto& c) { return c.Id == *auth.CredentialId; });
    if (identity == identities.end()) {
        co_return Fail(Failure(FailureKind::InvalidInput,
                               UserText::Of("endpoint.identityNotFound", {endpoint.DisplayName}), FailureStage::Login));
    }
    // The login goes into an XML body, which cannot carry most control
    // characters: a NUL or a bell in the password would be dropped and
    // another password tried. Values stored before such input was refused.
    if (const auto field = Endpoints::FieldWithControlCharacter(endpoint)) {
        co_return Failed(Endpoints::ControlCharacterAtUse(*field, endpoint.DisplayName), FailureKind::InvalidInput,
                         Endpoints::ControlCharacterStatement(*field, endpoint.DisplayName));
    }
    if (const auto field = Credentials::FieldWithControlCharacter(*identity, Credentials::PasswordCarrier::XmlText)) {
        co_return Failed(Endpoints::ControlCharacterAtUse(*field, identity->Name), FailureKind::InvalidInput,
                         Endpoints::ControlCharacterStatement(*field, identity->Name));
    }
    const QString host = Ssh::SshUrlParser::ParseHostPort(endpoint.Url, DefaultApiPort).Host;
    const std::optional<QString> pin = co_await m_trust.GetFingerprintAsync(endpoint.Id);
    SoapClient client(SdkUrl(host, m_apiPort), pin);
    qCDebug(esxiLog).noquote()
        << QStringLiteral("Requesting a console ticket for VM %1 from %2 port %3").arg(vmId).arg(host).arg(m_apiPort);

    std::optional<Failure> failure;
    std::optional<EsxiWebMksTicketResult> result;
    bool loggedIn = false;
    QString sessionManager;
    try {
        QByteArray contentBody = SoapRequest(QStringLiteral("RetrieveServiceContent"))
                                     .Reference(QStringLiteral("_this"), QStringLiteral("ServiceInstance"),
                                                QStringLiteral("ServiceInstance"))
                                     .Finish();
        const QDomDocument contentReply = co_await client.PostAsync(std::move(contentBody), token);
        ServiceContent content{
            Vim25Replies::FindElementText(contentReply, QStringLiteral("sessionManager"))
                .value_or(QStringLiteral("SessionManager")),
            Vim25Replies::FindElementText(contentReply, QStringLiteral("viewManager"))
                .value_or(QStringLiteral("ViewManager")),
            Vim25Replies::FindElementText(contentReply, QStringLiteral("rootFolder")).value_or(RootFolderFallback),
            Vim25Replies::FindElementText(contentReply, QStringLiteral("propertyCollector"))
                .value_or(QStringLiteral("propertyCollector")),
        };
        sessionManager = content.SessionManager;
        result =
            co_await AcquireOnClientAsync(client, std::move(content), *identity, host, vmId, vmName, loggedIn, token);
    } catch (const SoapError& error) {
        failure = Failure::Of(error, loggedIn ? FailureStage::Command : FailureStage::Connect);
    } catch (const FormatError& unreadable) {
        failure = Failure::Of(unreadable, loggedIn ? FailureStage::Command : FailureStage::Connect);
    } catch (const Async::OperationCanceledError& canceled) {
        failure = Failure(FailureKind::Cancelled, canceled.Message());
    }

    if (loggedIn) {
        co_await LogoutBestEffortAsync(client, sessionManager);
    }
    const std::optional<QString> presented = client.Pin().ObservedMismatch();
    EsxiWebMksTicketResult outcome = presented ? Fail(PinMismatchFailure(pin.value_or(QString()), *presented))
                                     : failure ? Fail(*failure)
                                               : *result;
    if (!outcome && !token.IsCancellationRequested()) {
        qCInfo(esxiLog).noquote()
            << QStringLiteral("No console ticket for VM %1 from %2: %3").arg(vmId).arg(host, outcome.error().Message);
    }
    co_return outcome;
}

} // namespace Tollgard::Core::Esxi
