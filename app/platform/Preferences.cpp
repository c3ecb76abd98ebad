#include "app/platform/Preferences.h"

namespace Tollgard::App::Platform {

Preferences::Preferences()
    : Preferences(SettingsFactory([] {
          return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tollgard"),
                                             QStringLiteral("Tollgard"));
      }))
{
}

Preferences::Preferences(const QString& filePath)
    : Preferences(SettingsFactory([filePath] { return std::make_unique<QSettings>(filePath, QSettings::IniFormat); }))
{
}

Preferences::Preferences(SettingsFactory open) : m_open(std::move(open)), m_settings(m_open()) {}

QString Preferences::FilePath() const
{
    std::lock_guard guard(m_mutex);
    return m_settings->fileName();
}

std::optional<QString> Preferences::Text(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    const QVariant value = m_settings->value(key);
    // A text with a comma in a hand-edited file reads as a list; anything that
    // is not a plain value counts as not stored.
    if (!value.isValid() || !value.canConvert<QString>() || value.typeId() == QMetaType::QStringList) {
        return std::nullopt;
    }
    return value.toString();
}

int32_t Preferences::GetInt32(const QString& key, int32_t defaultValue) const
{
    const auto text = Text(key);
    bool ok = false;
    const int32_t value = text ? text->toInt(&ok) : 0;
    return ok ? value : defaultValue;
}

int64_t Preferences::GetInt64(const QString& key, int64_t defaultValue) const
{
    const auto text = Text(key);
    bool ok = false;
    const int64_t value = text ? text->toLongLong(&ok) : 0;
    return ok ? value : defaultValue;
}

bool Preferences::GetBool(const QString& key, bool defaultValue) const
{
    const auto text = Text(key);
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return defaultValue;
}

QString Preferences::GetString(const QString& key, const QString& defaultValue) const
{
    return Text(key).value_or(defaultValue);
}

bool Preferences::Contains(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    return m_settings->contains(key);
}

void Preferences::Write(const QString& key, const QVariant& value)
{
    std::lock_guard guard(m_mutex);
    // QSettings keeps the first error for good, so after one failed write it
    // would report every later one as failed too: start from a fresh object.
    if (m_settings->status() != QSettings::NoError) {
        m_settings = m_open();
    }
    m_settings->setValue(key, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        throw PreferencesError(Core::FailureKind::Failed,
                               QStringLiteral("The preferences could not be saved to %1").arg(m_settings->fileName()),
                               Core::UserText::Reason("preferences.notSaved", {m_settings->fileName()}));
    }
}

void Preferences::SetInt32(const QString& key, int32_t value) { Write(key, QString::number(value)); }

void Preferences::SetInt64(const QString& key, int64_t value) { Write(key, QString::number(value)); }

void Preferences::SetBool(const QString& key, bool value)
{
    Write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::SetString(const QString& key, const QString& value) { Write(key, value); }

} // namespace Tollgard::App::Platform
