#pragma once

#include "core/async/AsyncLock.h"
#include "core/common/ISecureStorage.h"
#include "core/common/Json.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Tollgard::Core::Storage {

// One secure-store value holding the compact JSON of a Value (a record list or
// the credential payload), with the load-change-save discipline of the list
// stores: every operation, reads included, takes the one FIFO lock, loads the
// value afresh, works on that copy and, when it changes something, writes the
// whole value back before releasing the lock. Readers queued at the lock
// together share a load that began after each of them called (a poll round
// reads the credential list once per endpoint, all at once): every reader
// still gets a value loaded after its call, as if it had loaded alone, and the
// shared copy is dropped when the last of them has it. Nothing outlives that,
// so a value written by anything else is seen by the next operation. An absent value, the
// empty text and JSON null are the empty Value; text that does not read raises
// (FormatError) from every operation and nothing is written.
//
// Stored is the JSON form written and read, when it differs from Value: a
// list of a record's stored form (which derives from the record and names
// some members differently) for a list of the record.
template<typename Value, typename Stored = Value>
class SecureJsonValue {
public:
    SecureJsonValue(std::shared_ptr<Core::ISecureStorage> storage, QString key)
        : m_storage(std::move(storage)), m_key(std::move(key))
    {
    }

    SecureJsonValue(const SecureJsonValue&) = delete;
    SecureJsonValue& operator=(const SecureJsonValue&) = delete;

    // Picks a result from a fresh copy; writes nothing.
    template<typename Pick>
    QCoro::Task<std::invoke_result_t<Pick, Value&>> ReadAsync(Pick pick)
    {
        const quint64 called = ++m_sequence;
        ++m_waitingReaders;
        auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
        // Leaves the queue of readers on every path; the last one out drops
        // the shared copy while still holding the lock.
        struct Leave {
            SecureJsonValue* self;
            ~Leave()
            {
                if (--self->m_waitingReaders == 0) {
                    self->m_shared.reset();
                }
            }
        } leave{this};
        if (!m_shared || m_sharedLoadStarted < called) {
            m_shared.reset();
            const quint64 started = ++m_sequence;
            Value loaded = co_await LoadAsync();
            m_shared = std::move(loaded);
            m_sharedLoadStarted = started;
        }
        Value value = *m_shared;
        co_return pick(value);
    }

    // Changes a fresh copy in place and writes it whole. A change that raises
    // writes nothing, and the error propagates.
    template<typename Change>
    QCoro::Task<> MutateAsync(Change change)
    {
        auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
        m_shared.reset();
        Value value = co_await LoadAsync();
        change(value);
        co_await SaveAsync(value);
    }

    // Writes the replacement whole, whatever is stored (an unreadable value
    // included), and returns the stored text it replaced (none when nothing
    // was stored), for PutBackAsync.
    QCoro::Task<std::optional<QString>> OverwriteAsync(Value replacement)
    {
        auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
        m_shared.reset();
        std::optional<QString> previous = co_await m_storage->GetAsync(m_key);
        co_await SaveAsync(replacement);
        co_return previous;
    }

    // Writes back text OverwriteAsync returned, exactly as it was; an absent
    // value comes back as the empty text, which reads as empty too.
    QCoro::Task<> PutBackAsync(std::optional<QString> text)
    {
        auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
        m_shared.reset();
        co_await m_storage->SetAsync(m_key, text.value_or(QString()));
    }

private:
    QCoro::Task<Value> LoadAsync()
    {
        const auto text = co_await m_storage->GetAsync(m_key);
        if (!text || text->isEmpty()) {
            co_return Value{};
        }
        // Every load reads the store; only the parse is skipped when the
        // text is the one parsed last (a poll round reads the credentials
        // once per request, and parsing them was a good part of a warm read).
        if (m_parsed && m_parsedText == *text) {
            // A copy: co_return of an lvalue moves from it.
            Value copy = *m_parsed;
            co_return copy;
        }
        Value value = Read(*text);
        m_parsedText = *text;
        m_parsed = value;
        co_return value;
    }

    // A stored value is not a host's answer: what cannot be read of it is no
    // protocol error but a failure of its own, with the reader's reason.
    static Value Read(const QString& text)
    {
        try {
            const auto document = Core::Json::Parse(text);
            return document.is_null() ? Value{} : Converted<Value>(Core::Json::FromJson<Stored>(document));
        } catch (const Core::FormatError& error) {
            if (const std::optional<Core::UserText>& reason = error.Statement()) {
                throw Core::FormatError(Core::FailureKind::Failed, error.Message(), *reason);
            }
            throw Core::FormatError(Core::FailureKind::Failed, error.Message());
        }
    }

    QCoro::Task<> SaveAsync(const Value& value)
    {
        co_await m_storage->SetAsync(m_key, QString::fromUtf8(Core::Json::ToJsonText(Converted<Stored>(value))));
    }

    // A list of the record from a list of its stored form and back.
    template<typename To, typename From>
    static To Converted(From from)
    {
        if constexpr (std::is_same_v<To, From>) {
            return from;
        } else {
            To to;
            to.reserve(from.size());
            for (const auto& element : from) {
                to.append(typename To::value_type{element});
            }
            return to;
        }
    }

    std::shared_ptr<Core::ISecureStorage> m_storage;
    QString m_key;
    Core::Async::AsyncLock m_lock;
    std::atomic<quint64> m_sequence{0};
    std::atomic<int> m_waitingReaders{0};
    // Guarded by the lock.
    std::optional<Value> m_shared;
    quint64 m_sharedLoadStarted = 0;
    // The text parsed last and what it read as.
    QString m_parsedText;
    std::optional<Value> m_parsed;
};

// Removes every element that matches; the order of the rest is kept.
template<typename List, typename Predicate>
void RemoveMatching(List& list, Predicate matches)
{
    list.removeIf(matches);
}

// The index of the first element that matches, or -1.
template<typename List, typename Predicate>
qsizetype FindFirst(const List& list, Predicate matches)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (matches(list[i])) {
            return i;
        }
    }
    return -1;
}

// The list operations the list stores share. Each awaits the store's lock.
// (They hand the task back rather than await it: g++ 12 destroys a lambda
// written inside a co_await expression twice.)

template<typename Record, typename Stored>
QCoro::Task<QList<Record>> GetAllAsync(SecureJsonValue<QList<Record>, Stored>& value)
{
    return value.ReadAsync([](QList<Record>& list) { return list; });
}

template<typename Record, typename Stored, typename Predicate>
QCoro::Task<std::optional<Record>> GetFirstAsync(SecureJsonValue<QList<Record>, Stored>& value, Predicate matches)
{
    return value.ReadAsync([matches](QList<Record>& list) -> std::optional<Record> {
        const auto index = FindFirst(list, matches);
        return index < 0 ? std::nullopt : std::optional<Record>(list[index]);
    });
}

template<typename Record, typename Stored>
QCoro::Task<> AppendAsync(SecureJsonValue<QList<Record>, Stored>& value, Record record)
{
    return value.MutateAsync([record = std::move(record)](QList<Record>& list) { list.append(record); });
}

// Puts the record in the place of the first match, or appends it; saves either way.
template<typename Record, typename Stored, typename Predicate>
QCoro::Task<> UpsertAsync(SecureJsonValue<QList<Record>, Stored>& value, Record record, Predicate matches)
{
    return value.MutateAsync([record = std::move(record), matches](QList<Record>& list) {
        const auto index = FindFirst(list, matches);
        if (index < 0) {
            list.append(record);
        } else {
            list[index] = record;
        }
    });
}

// Removes every match; saves also when nothing matched.
template<typename Record, typename Stored, typename Predicate>
QCoro::Task<> RemoveAllAsync(SecureJsonValue<QList<Record>, Stored>& value, Predicate matches)
{
    return value.MutateAsync([matches](QList<Record>& list) { RemoveMatching(list, matches); });
}

} // namespace Tollgard::Core::Storage
