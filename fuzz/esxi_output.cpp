// The readers of ESXi shell output (esxcli tables, blocks and CSV, vim-cmd
// object dumps) on arbitrary text. The first byte picks the parser; parsers
// of two outputs get the rest split at the first NUL. FormatError for a number
// that does not fit is the expected refusal; anything else escaping, or a
// sanitizer report, is a bug.
#include "core/common/Errors.h"
#include "core/esxi/EsxiOutputParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;
using P = Esxi::EsxiOutputParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString first = QString::fromUtf8(split < 0 ? rest : rest.first(split));
    const QString second = QString::fromUtf8(split < 0 ? QByteArrayView() : rest.sliced(split + 1));
    const QString all = QString::fromUtf8(rest);
    try {
        switch (data[0] % 8) {
        case 0:
            P::ParseHostStats(first, second);
            break;
        case 1:
            for (const auto& store : P::ParseDatastores(all)) {
                if (store.UsedBytes < 0) {
                    std::abort();
                }
            }
            break;
        case 2:
            for (const auto& guest : P::ParseGuests(all)) {
                if (guest.Name.isNull() || guest.PowerState.isNull()) {
                    std::abort();
                }
            }
            break;
        case 3:
            for (const auto& nic : P::ParseNics(all)) {
                if (nic.Name.isEmpty()) {
                    std::abort();
                }
            }
            P::ParsePortGroups(all);
            break;
        case 4:
            P::ParseVSwitches(all);
            break;
        case 5:
            P::ParseVmkernelAdapters(first, second);
            break;
        case 6:
            P::ParseVmHardware(first, second);
            break;
        case 7:
            for (const auto& entry : P::ParseVimDeviceEntries(all)) {
                if (entry.Body.size() >= all.size()) {
                    std::abort();
                }
            }
            P::ExtractString(first, second);
            P::ExtractBool(first, second);
            P::ExtractLong(first, second);
            P::SplitCsvLine(all);
            break;
        }
    } catch (const FormatError&) {
    }
    return 0;
}
