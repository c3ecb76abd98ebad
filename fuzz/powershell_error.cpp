// The readers of what Windows hosts print around their scripts: the error
// text of standard error (CLIXML decoded) and the running-machine names of
// the Hyper-V listing, on arbitrary bytes. Neither may raise anything.
#include "core/hyperv/HyperVOutputParser.h"
#include "core/ssh/PowerShell.h"

#include <cstddef>
#include <cstdint>

using namespace Tollgard::Core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Ssh::PowerShell::ErrorText(bytes);
    HyperV::HyperVOutputParser::ParseNames(QString::fromUtf8(bytes));
    return 0;
}
