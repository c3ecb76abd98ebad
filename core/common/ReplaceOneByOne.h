#pragma once

#include <qcoro/qcorotask.h>

#include <QList>

namespace Tollgard::Core {

// Replaces a list store's content through its ordinary operations: read all,
// delete each by id, add each. Not atomic: the default for stores (test
// doubles) that cannot replace their list in one write.
template<typename Store, typename Record>
QCoro::Task<QList<Record>> ReplaceOneByOneAsync(Store& store, QList<Record> records)
{
    auto previous = co_await store.GetAllAsync();
    for (const auto& record : previous) {
        co_await store.DeleteAsync(record.Id);
    }
    for (const auto& record : records) {
        co_await store.AddAsync(record);
    }
    co_return previous;
}

} // namespace Tollgard::Core
