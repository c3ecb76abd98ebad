// The readers of workload command output (Docker listing and statistics,
// Hyper-V, SQL Server and IIS listings) on arbitrary text. The first byte
// picks the reader; for Docker the rest is split at the first NUL into the
// listing and the statistics. Refusing malformed JSON with FormatError is the
// expected outcome; anything else escaping, or a sanitizer report, is a bug.
#include "core/common/Errors.h"
#include "core/docker/DockerOutputParser.h"
#include "core/hyperv/HyperVOutputParser.h"
#include "core/iis/IisOutputParser.h"
#include "core/mssql/MssqlOutputParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        switch (data[0] % 4) {
        case 0: {
            const qsizetype split = rest.indexOf('\0');
            const QString listing = QString::fromUtf8(split < 0 ? rest : rest.first(split));
            const QString statistics = QString::fromUtf8(split < 0 ? QByteArrayView() : rest.sliced(split + 1));
            for (const auto& container : Docker::DockerOutputParser::Parse(listing, statistics)) {
                if (container.Id.isEmpty()) {
                    std::abort();
                }
            }
            break;
        }
        case 1:
            Docker::DockerOutputParser::ParseBinarySize(QString::fromUtf8(rest));
            Docker::DockerOutputParser::ParseDecimalSize(QString::fromUtf8(rest));
            HyperV::HyperVOutputParser::Parse(QString::fromUtf8(rest));
            break;
        case 2:
            Mssql::MssqlOutputParser::Parse(QString::fromUtf8(rest));
            break;
        case 3:
            Iis::IisOutputParser::Parse(QString::fromUtf8(rest));
            break;
        }
    } catch (const FormatError&) {
    }
    return 0;
}
