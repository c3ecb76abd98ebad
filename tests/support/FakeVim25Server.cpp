#include "tests/support/FakeVim25Server.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamWriter>

namespace Tollgard::Tests {

namespace {

const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString VimNs = QStringLiteral("urn:vim25");
const QByteArray CookieName = "vmware_soap_session";

// Replies are built with a writer too, so the texts the test chose (machine
// names, fault texts) arrive as the test wrote them.
class Envelope {
public:
    Envelope() : m_writer(&m_bytes)
    {
        m_writer.writeStartDocument();
        m_writer.writeNamespace(SoapNs, QStringLiteral("soapenv"));
        m_writer.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
        m_writer.writeStartElement(SoapNs, QStringLiteral("Envelope"));
        m_writer.writeStartElement(SoapNs, QStringLiteral("Body"));
    }
    QXmlStreamWriter& W() { return m_writer; }
    void Ref(const QString& name, const QString& type, const QString& value)
    {
        m_writer.writeStartElement(name);
        m_writer.writeAttribute(QStringLiteral("type"), type);
        m_writer.writeCharacters(value);
        m_writer.writeEndElement();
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

ServerReply Xml(int status, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    headers.prepend({"Content-Type", "text/xml; charset=utf-8"});
    return ServerReply{status, std::move(body), std::chrono::milliseconds(0), std::move(headers)};
}

ServerReply Fault(const QString& text)
{
    Envelope e;
    e.W().writeStartElement(SoapNs, QStringLiteral("Fault"));
    e.W().writeTextElement(QStringLiteral("faultcode"), QStringLiteral("ServerFaultCode"));
    e.W().writeTextElement(QStringLiteral("faultstring"), text);
    e.W().writeEndElement();
    return Xml(500, e.Finish());
}

ServerReply Response(const QString& method, const std::function<void(Envelope&)>& content = {})
{
    Envelope e;
    e.W().writeStartElement(QStringLiteral("%1Response").arg(method));
    e.W().writeDefaultNamespace(VimNs);
    if (content) {
        content(e);
    }
    e.W().writeEndElement();
    return Xml(200, e.Finish());
}

QString CookieValue(const QByteArray& header)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith(CookieName + "=")) {
            QByteArray value = trimmed.mid(CookieName.size() + 1);
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2) {
                value = value.mid(1, value.size() - 2);
            }
            return QString::fromLatin1(value);
        }
    }
    return {};
}

} // namespace

FakeVim25Server::FakeVim25Server(const TestIdentity& identity)
    : m_http(LocalHttpServer::Options{identity, {}, QHostAddress(QHostAddress::LocalHost)},
             [this](const ReceivedRequest& request) { return Handle(request); })
{
}

QStringList FakeVim25Server::Methods() const
{
    QStringList methods;
    for (const Call& call : m_calls) {
        methods.append(call.Method);
    }
    return methods;
}

ServerReply FakeVim25Server::Handle(const ReceivedRequest& request)
{
    if (request.Method != "POST" || request.Target != "/sdk") {
        m_problems.append(QStringLiteral("request to %1 %2")
                              .arg(QString::fromLatin1(request.Method), QString::fromLatin1(request.Target)));
        return ServerReply{404, "not here"};
    }
    const QByteArray type = request.Headers.value("content-type");
    if (!type.startsWith("text/xml")) {
        m_problems.append(QStringLiteral("content type ") + QString::fromLatin1(type));
    }
    const QByteArray action = request.Headers.value("soapaction");
    if (!action.contains("urn:vim25")) {
        m_problems.append(QStringLiteral("SOAPAction ") + QString::fromLatin1(action));
    }

    QDomDocument document;
    if (!document.setContent(request.Body, true)) {
        m_problems.append(QStringLiteral("body is not XML"));
        return Fault(QStringLiteral("Unable to parse the request."));
    }
    const QDomElement envelope = document.documentElement();
    const QDomElement body = envelope.firstChildElement();
    const QDomElement method = body.firstChildElement();
    if (envelope.localName() != QLatin1String("Envelope") || envelope.namespaceURI() != SoapNs ||
        body.localName() != QLatin1String("Body") || method.namespaceURI() != VimNs) {
        m_problems.append(QStringLiteral("not a vim25 envelope"));
        return Fault(QStringLiteral("Unable to parse the request."));
    }

    Call call;
    call.Method = method.localName();
    call.Body = request.Body;
    for (QDomElement p = method.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        call.Params.insert(p.localName(), p.text());
        if (p.hasAttribute(QStringLiteral("type"))) {
            call.Params.insert(p.localName() + QStringLiteral("@type"), p.attribute(QStringLiteral("type")));
        }
    }
    const QString cookie = CookieValue(request.Headers.value("cookie"));
    call.HadSessionCookie = m_sessions.contains(cookie);
    m_calls.append(call);
    return Answer(call, cookie);
}

ServerReply FakeVim25Server::Answer(const Call& call, const QString& cookie)
{
    const QString& m = call.Method;
    if (m_raw.contains(m)) {
        const auto& [status, bytes] = m_raw.value(m);
        return ServerReply{status, bytes};
    }
    if (m_faults.contains(m)) {
        return Fault(m_faults.value(m));
    }
    if (m == QLatin1String("RetrieveServiceContent")) {
        return Response(m, [this](Envelope& e) {
            e.W().writeStartElement(QStringLiteral("returnval"));
            const QList<std::array<QString, 3>> members{
                {QStringLiteral("rootFolder"), QStringLiteral("Folder"), RootFolder()},
                {QStringLiteral("propertyCollector"), QStringLiteral("PropertyCollector"), PropertyCollector()},
                {QStringLiteral("viewManager"), QStringLiteral("ViewManager"), ViewManager()},
                {QStringLiteral("sessionManager"), QStringLiteral("SessionManager"), SessionManager()},
            };
            for (const auto& [name, type, value] : members) {
                if (!m_omitted.contains(name)) {
                    e.Ref(name, type, value);
                }
            }
            e.W().writeEndElement();
        });
    }
    if (m == QLatin1String("Login")) {
        if (call.Params.value(QStringLiteral("_this")) != SessionManager()) {
            return Fault(QStringLiteral("The object has already been deleted or has not been completely created"));
        }
        const auto user = m_users.constFind(call.Params.value(QStringLiteral("userName")));
        if (user == m_users.constEnd() || *user != call.Params.value(QStringLiteral("password"))) {
            return Fault(QStringLiteral("Cannot complete login due to an incorrect user name or password."));
        }
        const QString session = QStringLiteral("s%1").arg(++m_sessionCounter);
        m_sessions.insert(session);
        ServerReply reply = Response(m, [&call](Envelope& e) {
            e.W().writeStartElement(QStringLiteral("returnval"));
            e.W().writeTextElement(QStringLiteral("userName"), call.Params.value(QStringLiteral("userName")));
            e.W().writeEndElement();
        });
        reply.Headers.append({"Set-Cookie", CookieName + "=\"" + session.toLatin1() + "\"; Path=/; HttpOnly; Secure;"});
        return reply;
    }
    if (!m_sessions.contains(cookie)) {
        return Fault(QStringLiteral("The session is not authenticated."));
    }
    if (m == QLatin1String("Logout")) {
        m_sessions.remove(cookie);
        return Response(m);
    }
    if (m == QLatin1String("CreateContainerView")) {
        return Response(
            m, [](Envelope& e) { e.Ref(QStringLiteral("returnval"), QStringLiteral("ContainerView"), View()); });
    }
    if (m == QLatin1String("DestroyView")) {
        return Response(m);
    }
    if (m == QLatin1String("RetrieveProperties")) {
        return Response(m, [this](Envelope& e) {
            for (const auto& [moRef, name] : m_vms) {
                e.W().writeStartElement(QStringLiteral("returnval"));
                e.Ref(QStringLiteral("obj"), QStringLiteral("VirtualMachine"), moRef);
                e.W().writeStartElement(QStringLiteral("propSet"));
                e.W().writeTextElement(QStringLiteral("name"), QStringLiteral("name"));
                e.W().writeStartElement(QStringLiteral("val"));
                e.W().writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                     QStringLiteral("type"), QStringLiteral("xsd:string"));
                e.W().writeCharacters(name);
                e.W().writeEndElement();
                e.W().writeEndElement();
                e.W().writeEndElement();
            }
        });
    }
    if (m == QLatin1String("AcquireTicket")) {
        const QString vm = call.Params.value(QStringLiteral("_this"));
        const bool known = std::any_of(m_vms.begin(), m_vms.end(), [&vm](const auto& v) { return v.first == vm; });
        if (!known) {
            return Fault(QStringLiteral("The object 'vim.VirtualMachine:%1' has already been deleted or has not been "
                                        "completely created")
                             .arg(vm));
        }
        return Response(m, [this](Envelope& e) {
            e.W().writeStartElement(QStringLiteral("returnval"));
            if (m_ticket) {
                e.W().writeTextElement(QStringLiteral("ticket"), *m_ticket);
            }
            e.W().writeTextElement(QStringLiteral("cfgFile"), QStringLiteral("/vmfs/volumes/ds1/vm/vm.vmx"));
            e.W().writeTextElement(QStringLiteral("host"), QStringLiteral("esx-other.example"));
            if (m_ticketPort) {
                e.W().writeTextElement(QStringLiteral("port"), *m_ticketPort);
            }
            e.W().writeEndElement();
        });
    }
    return Fault(QStringLiteral("Unknown method ") + m);
}

} // namespace Tollgard::Tests
