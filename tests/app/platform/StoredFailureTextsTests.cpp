// What the stores and the cloud folder say when what they hold cannot be
// read or written, as a page words it in German: the kind's sentence, then
// why in German, with the path or the system's own words as they came.
#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/storage/SecureStorageEndpointStore.h"
#include "core/storage/StorageKeys.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard;
using App::Framework::Failures::FromException;
using App::Framework::Failures::Sentence;
using Core::Async::WaitFor;

namespace {

struct German {
    German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
    ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
};

// The failure the call raised, as the mapper has it; none when it did not fail.
std::optional<App::Framework::Failure> FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        return FromException(std::current_exception());
    }
    return std::nullopt;
}

} // namespace

TEST(StoredFailureTextsTest, AStoredValueThatCannotBeReadIsSaidInGerman)
{
    German german;
    struct Case {
        const char* stored;
        QString text;
    };
    const Case cases[] = {
        {"{not json",
         QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: Der JSON-Text ist bei Byte 3 fehlerhaft.")},
        {"{}", QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: Der JSON-Wert ist keine Liste.")},
        {R"([{"Id":"not-a-guid"}])",
         QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: Das JSON-Element \"[0].Id\" ist keine GUID.")},
    };
    for (const Case& c : cases) {
        auto storage = std::make_shared<Tests::InMemorySecureStorage>();
        WaitFor(storage->SetAsync(Core::Storage::StorageKeys::Endpoints, QString::fromUtf8(c.stored)));
        Core::Storage::SecureStorageEndpointStore endpoints(storage);
        const auto failure = FailureOf([&] { WaitFor(endpoints.GetAllAsync()); });
        ASSERT_TRUE(failure) << c.stored;
        // A value of this device's own, not a host's answer that could not be understood.
        EXPECT_EQ(failure->Kind, Core::FailureKind::Failed) << c.stored;
        EXPECT_EQ(Sentence(*failure), c.text) << c.stored;
    }
}

TEST(StoredFailureTextsTest, ACloudFolderThatCannotBeUsedIsSaidInGerman)
{
    German german;
    QTemporaryDir dir;
    auto preferences = std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("preferences.ini")));
    App::Platform::UbiquitousValueStore store(preferences);
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Core::Sync::CloudCopyStamp stamp{store.DeviceId(), 1, {{store.DeviceId(), 1}}};

    struct Case {
        QString folder;
        std::function<void()> call;
        QString text;
    };
    const Case cases[] = {
        {blocker.fileName(), [&] { WaitFor(store.GetCopiesAsync()); },
         QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: %1 ist kein Ordner.").arg(blocker.fileName())},
        {dir.filePath(QStringLiteral("file/sub")), [&] { WaitFor(store.SetOwnCopyAsync("x", stamp)); },
         QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: Der Ordner %1 ließ sich nicht anlegen.")
             .arg(dir.filePath(QStringLiteral("file/sub")))},
        {QString(), [&] { WaitFor(store.GetCopiesAsync()); },
         QStringLiteral("Etwas ist schiefgegangen. Einzelheiten: Es ist noch kein Ordner für die Cloud-Synchronisation "
                        "gewählt.")},
    };
    for (const Case& c : cases) {
        store.SetFolder(c.folder);
        const auto failure = FailureOf(c.call);
        ASSERT_TRUE(failure) << c.folder.toStdString();
        EXPECT_EQ(Sentence(*failure), c.text);
    }
}
