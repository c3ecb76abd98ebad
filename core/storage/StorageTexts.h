#pragma once

#include <QString>
#include <QUuid>

namespace Tollgard::Core::Storage {

// The system's fixed texts of the stores: an update of a record that is not
// stored names its kind and id.
struct StorageTexts {
    static QString NotStored(const QString& kind, const QUuid& id)
    {
        return kind + QStringLiteral(": ") + id.toString(QUuid::WithoutBraces) + QStringLiteral(" is not stored.");
    }
    static QString Endpoint() { return QStringLiteral("Endpoint"); }
    static QString Identity() { return QStringLiteral("Identity"); }
    static QString SshKey() { return QStringLiteral("SSH key"); }
    static QString ApiKey() { return QStringLiteral("API key"); }
};

} // namespace Tollgard::Core::Storage
