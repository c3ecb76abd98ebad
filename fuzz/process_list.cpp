// The Linux process-list reader on arbitrary text: it never fails, and every
// row it keeps has a name and a user taken from the line.
#include "core/host/ProcessInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const ProcessInfo& row : ProcessListParser::Parse(text)) {
        if (row.Name.isEmpty() || row.User.isEmpty())
            std::abort();
    }
    return 0;
}
