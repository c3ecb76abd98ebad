#pragma once

#include "core/docker/DockerContainerSummary.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Docker {

// Turns the Docker CLI's container listing and one-shot statistics sample
// (both one JSON object per line) into container summaries, joined by id.
class DockerOutputParser {
public:
    // Summaries in listing order. Any line that is not a JSON object of the
    // expected shape (a warning printed on standard output, a cut line)
    // raises the JSON reader's FormatError; nothing partial is returned.
    static QList<DockerContainerSummary> Parse(const QString& listing, const QString& statistics);

    // Size texts as the statistics print them ("12.3MiB", "1.5 MB"). The
    // binary table reads KB..TB and KiB..TiB as powers of 1024; the decimal
    // table knows B..TB only, as powers of 1000. A text that is no size, or
    // whose value does not fit a signed 64-bit integer, gives nothing.
    static std::optional<std::int64_t> ParseBinarySize(QStringView text);
    static std::optional<std::int64_t> ParseDecimalSize(QStringView text);
};

} // namespace Tollgard::Core::Docker
