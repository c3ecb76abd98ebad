// The MLSD and LIST readers on arbitrary text: they never fail, never keep
// "." or "..", and LIST never gives a directory a size.
#include "core/ftp/FtpParsing.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Ftp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    const auto dotName = [](const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); };
    for (const FtpDirectoryEntry& entry : ParseMlsdLines(lines)) {
        if (dotName(entry.Name)) {
            std::abort();
        }
    }
    for (const FtpDirectoryEntry& entry : ParseUnixListLines(lines)) {
        if (dotName(entry.Name) || entry.Name.isEmpty() || (entry.IsDirectory && entry.Size)) {
            std::abort();
        }
    }
    return 0;
}
