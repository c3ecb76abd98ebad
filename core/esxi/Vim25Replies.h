#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the replies of the vSphere Web Services API: SOAP envelopes whose
// elements are found by local name, whatever namespace prefix the host chose.
namespace Tollgard::Core::Esxi::Vim25Replies {

// The reply as a document, whatever its HTTP status (a fault comes with 500).
// Raises FormatError, with the parser's own complaint, for text that is not
// well-formed XML (an HTML error page). No external entity is resolved.
QDomDocument Parse(const QByteArray& reply);

// The text of the first element of that local name in document order, any
// depth and namespace; none when there is no such element.
std::optional<QString> FindElementText(const QDomDocument& document, const QString& localName);

struct VmLookup {
    // The managed-object id of the first machine of that exact name.
    std::optional<QString> Reference;
    // Every machine name of the reply up to the match (all of them when
    // none matched), in reply order.
    QStringList Names;
};

// Reads a RetrieveProperties reply of machine names: each "returnval" holds
// its reference in "obj" and its name in the first "val".
VmLookup FindVmMoRefByName(const QDomDocument& reply, const QString& vmName);

} // namespace Tollgard::Core::Esxi::Vim25Replies
