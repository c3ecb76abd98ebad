#include "core/esxi/Vim25Replies.h"

#include "core/common/Errors.h"

#include <QDomElement>
#include <QList>

namespace Tollgard::Core::Esxi::Vim25Replies {

namespace {

// An element's name without its prefix, whether or not it has a namespace.
QString LocalName(const QDomElement& element)
{
    const QString local = element.localName();
    if (!local.isEmpty()) {
        return local;
    }
    const QString tag = element.tagName();
    return tag.mid(tag.indexOf(QLatin1Char(':')) + 1);
}

// Every element below the node (not the node itself) with that local name,
// any namespace, in document order.
QList<QDomElement> Descendants(const QDomNode& node, const QString& localName, qsizetype limit = -1)
{
    QList<QDomElement> found;
    QList<QDomElement> stack;
    for (QDomElement child = node.lastChildElement(); !child.isNull(); child = child.previousSiblingElement()) {
        stack.append(child);
    }
    while (!stack.isEmpty() && found.size() != limit) {
        const QDomElement element = stack.takeLast();
        if (LocalName(element) == localName) {
            found.append(element);
        }
        for (QDomElement child = element.lastChildElement(); !child.isNull(); child = child.previousSiblingElement()) {
            stack.append(child);
        }
    }
    return found;
}

}

std::optional<QString> FindElementText(const QDomDocument& document, const QString& localName)
{
    const QList<QDomElement> found = Descendants(document, localName, 1);
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first().text();
}

VmLookup FindVmMoRefByName(const QDomDocument& reply, const QString& vmName)
{
    VmLookup lookup;
    for (const QDomElement& object : Descendants(reply, QStringLiteral("returnval"))) {
        QDomElement reference;
        for (QDomElement child = object.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (LocalName(child) == QLatin1String("obj")) {
                reference = child;
                break;
            }
        }
        const QList<QDomElement> values = Descendants(object, QStringLiteral("val"), 1);
        if (values.isEmpty()) {
            continue;
        }
        const QString name = values.first().text();
        lookup.Names.append(name);
        if (!reference.isNull() && name == vmName) {
            lookup.Reference = reference.text();
            return lookup;
        }
    }
    return lookup;
}

QDomDocument Parse(const QByteArray& reply)
{
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(reply, true, &error, &line, &column)) {
        // The parser's own words stand verbatim in the reason.
        throw FormatError(
            FailureKind::ProtocolError,
            QStringLiteral("The host's reply is not XML: %1 (line %2, column %3)").arg(error).arg(line).arg(column),
            UserText::Reason("esxi.reply.notXml", {error, QString::number(line), QString::number(column)}));
    }
    return document;
}

} // namespace Tollgard::Core::Esxi::Vim25Replies
