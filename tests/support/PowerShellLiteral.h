#pragma once

#include <QString>

#include <optional>

namespace Tollgard::Tests {

// Reads a PowerShell single-quoted string the way PowerShell's tokenizer
// does, starting just after its opening quote at `start`: any of the four
// single-quote characters ends it unless another one follows, which makes
// the pair one literal quote. Gives the literal's value and sets `end` to the
// index just past its closing quote; nothing when the string never closes.
inline std::optional<QString> ReadSingleQuotedLiteral(const QString& script, qsizetype start, qsizetype& end)
{
    const auto isQuote = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\'' || (u >= 0x2018 && u <= 0x201B);
    };
    QString value;
    for (qsizetype i = start; i < script.size(); ++i) {
        if (!isQuote(script[i])) {
            value.append(script[i]);
            continue;
        }
        if (i + 1 < script.size() && isQuote(script[i + 1])) {
            value.append(script[i]);
            ++i;
            continue;
        }
        end = i + 1;
        return value;
    }
    return std::nullopt;
}

} // namespace Tollgard::Tests
