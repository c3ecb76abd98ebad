#pragma once

#include <QObject>
#include <QString>

namespace Tollgard::App::Pages {

// The one object a console page registers on its web channel, as "bridge":
// the web client calls postMessage, and receives what the page sends through
// messageToClient. Both carry one bridge message as text.
class ConsoleBridgeObject : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public Q_SLOTS:
    void postMessage(const QString& message) { Q_EMIT messageFromClient(message); }

Q_SIGNALS:
    void messageToClient(const QString& message);
    // Not for the client: what postMessage received, for the page.
    void messageFromClient(const QString& message);
};

} // namespace Tollgard::App::Pages
