// The FTP control-reply readers on arbitrary bytes: the reply assembler, the
// passive-mode reader and the SIZE reader fail only with the protocol error,
// and what they accept is well formed.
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
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    FtpReplyAssembler assembler;
    for (const QString& line : lines) {
        try {
            if (const auto reply = assembler.AddLine(line)) {
                if (reply->Code < 0 || reply->Code > 999 || reply->Line != line) {
                    std::abort();
                }
                (void)ParseSizeReply(*reply);
                assembler = FtpReplyAssembler();
            }
        } catch (const FtpProtocolException&) {
            assembler = FtpReplyAssembler();
        }
        try {
            const FtpPassiveEndpoint endpoint = ParsePasvResponse(line);
            if (endpoint.Port < 1 || endpoint.Port > 65535 || endpoint.Address.count(QLatin1Char('.')) != 3) {
                std::abort();
            }
        } catch (const FtpProtocolException&) {
        }
    }
    return 0;
}
