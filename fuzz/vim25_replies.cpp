// The readers of vSphere Web Services replies on arbitrary bytes: the
// document parse, the element lookup and the machine lookup by name.
// FormatError for text that is not XML is the expected refusal; anything
// else escaping, or a sanitizer report, is a bug.
#include "core/common/Errors.h"
#include "core/esxi/Vim25Replies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;
namespace Replies = Esxi::Vim25Replies;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QDomDocument reply = Replies::Parse(bytes);
        for (const char* name : {"faultstring", "returnval", "ticket", "port", "sessionManager"}) {
            Replies::FindElementText(reply, QString::fromLatin1(name));
        }
        const Replies::VmLookup lookup = Replies::FindVmMoRefByName(reply, QStringLiteral("web01"));
        if (lookup.Reference && lookup.Names.value(lookup.Names.size() - 1) != QStringLiteral("web01")) {
            std::abort();
        }
    } catch (const FormatError&) {
    }
    return 0;
}
