#pragma once

#include "core/common/Errors.h"

#include <QSettings>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Tollgard::App::Platform {

// The preference file could not be written (or read back).
class PreferencesError : public Core::Error {
public:
    using Core::Error::Error;
};

// Typed preference values by key, each read with a default, over one QSettings
// file. A value stored under a key that does not read as the asked type gives
// the default. Writes reach the file before they return; a failed write
// raises PreferencesError. Safe to call from any thread.
class Preferences {
public:
    // The user's preference file in the configuration location.
    Preferences();
    // A preference file at the given path (tests, portable set-ups).
    explicit Preferences(const QString& filePath);

    int32_t GetInt32(const QString& key, int32_t defaultValue) const;
    int64_t GetInt64(const QString& key, int64_t defaultValue) const;
    bool GetBool(const QString& key, bool defaultValue) const;
    QString GetString(const QString& key, const QString& defaultValue) const;
    bool Contains(const QString& key) const;

    void SetInt32(const QString& key, int32_t value);
    void SetInt64(const QString& key, int64_t value);
    void SetBool(const QString& key, bool value);
    void SetString(const QString& key, const QString& value);

    QString FilePath() const;

private:
    using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;
    explicit Preferences(SettingsFactory open);

    // The stored text of a key, or nothing (INI files keep every value as text).
    std::optional<QString> Text(const QString& key) const;
    void Write(const QString& key, const QVariant& value);

    mutable std::mutex m_mutex;
    SettingsFactory m_open;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace Tollgard::App::Platform
