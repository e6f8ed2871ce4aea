#include "core/preferences/preference_store.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include "core/utils/storage_problems.h"

namespace zv {

namespace {
template <class T>
std::optional<T> typed(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        // INI files read back bools as text.
        if (v.typeId() == QMetaType::QString) {
            const auto s = v.toString();
            if (s == QLatin1String("true")) return true;
            if (s == QLatin1String("false")) return false;
            return std::nullopt;
        }
        if (v.typeId() != QMetaType::Bool) return std::nullopt;
        return v.toBool();
    } else if constexpr (std::is_same_v<T, qint64>) {
        bool ok = false;
        const auto n = v.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        bool ok = false;
        const auto n = v.toDouble(&ok);
        return ok ? std::optional<double>(n) : std::nullopt;
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return v.toStringList();
    } else {
        return v.toString();
    }
}
}  // namespace

SettingsPreferenceStore::SettingsPreferenceStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("ZantriViewer"), QStringLiteral("ZantriViewer"))) {
    // Known at the start, not only at the first change of a setting.
    if (const auto problem = writeProblem(settings_->fileName())) {
        StorageProblems::instance().report({StorageProblem::Kind::settings, settings_->fileName(), *problem});
    }
}

std::optional<QString> SettingsPreferenceStore::writeProblem(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        const int cause = errno;
        return QStringLiteral("its folder cannot be created") +
               (cause != 0
                    ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(cause)) + QLatin1Char(')')
                    : QString());
    }
    // Appending nothing creates a missing file empty and leaves an existing one as it is.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return file.errorString();
    return std::nullopt;
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<QString> SettingsPreferenceStore::getString(const QString& key) const {
    return typed<QString>(settings_->value(key));
}
std::optional<bool> SettingsPreferenceStore::getBool(const QString& key) const {
    return typed<bool>(settings_->value(key));
}
std::optional<qint64> SettingsPreferenceStore::getInt(const QString& key) const {
    return typed<qint64>(settings_->value(key));
}
std::optional<double> SettingsPreferenceStore::getDouble(const QString& key) const {
    return typed<double>(settings_->value(key));
}
std::optional<QStringList> SettingsPreferenceStore::getStringList(const QString& key) const {
    return typed<QStringList>(settings_->value(key));
}

bool SettingsPreferenceStore::commit() {
    settings_->sync();
    if (settings_->status() == QSettings::NoError) return true;
    const QString reason = settings_->status() == QSettings::AccessError
                               ? writeProblem(settings_->fileName()).value_or(QStringLiteral("access denied"))
                               : QStringLiteral("the file is not a settings file");
    StorageProblems::instance().report({StorageProblem::Kind::settings, settings_->fileName(), reason});
    return false;
}

bool SettingsPreferenceStore::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
    return commit();
}
bool SettingsPreferenceStore::setBool(const QString& key, bool value) {
    settings_->setValue(key, value);
    return commit();
}
bool SettingsPreferenceStore::setInt(const QString& key, qint64 value) {
    settings_->setValue(key, value);
    return commit();
}
bool SettingsPreferenceStore::setDouble(const QString& key, double value) {
    settings_->setValue(key, value);
    return commit();
}
bool SettingsPreferenceStore::setStringList(const QString& key, const QStringList& value) {
    settings_->setValue(key, value);
    return commit();
}
bool SettingsPreferenceStore::remove(const QString& key) {
    settings_->remove(key);
    return commit();
}
bool SettingsPreferenceStore::contains(const QString& key) const { return settings_->contains(key); }

std::optional<QString> InMemoryPreferenceStore::getString(const QString& key) const {
    return typed<QString>(values_.value(key));
}
std::optional<bool> InMemoryPreferenceStore::getBool(const QString& key) const {
    return typed<bool>(values_.value(key));
}
std::optional<qint64> InMemoryPreferenceStore::getInt(const QString& key) const {
    return typed<qint64>(values_.value(key));
}
std::optional<double> InMemoryPreferenceStore::getDouble(const QString& key) const {
    return typed<double>(values_.value(key));
}
std::optional<QStringList> InMemoryPreferenceStore::getStringList(const QString& key) const {
    return typed<QStringList>(values_.value(key));
}
bool InMemoryPreferenceStore::setString(const QString& key, const QString& value) {
    if (failWrites) return false;
    values_[key] = value;
    return true;
}
bool InMemoryPreferenceStore::setBool(const QString& key, bool value) {
    if (failWrites) return false;
    values_[key] = value;
    return true;
}
bool InMemoryPreferenceStore::setInt(const QString& key, qint64 value) {
    if (failWrites) return false;
    values_[key] = value;
    return true;
}
bool InMemoryPreferenceStore::setDouble(const QString& key, double value) {
    if (failWrites) return false;
    values_[key] = value;
    return true;
}
bool InMemoryPreferenceStore::setStringList(const QString& key, const QStringList& value) {
    if (failWrites) return false;
    values_[key] = value;
    return true;
}
bool InMemoryPreferenceStore::remove(const QString& key) {
    if (failWrites) return false;
    values_.remove(key);
    return true;
}
bool InMemoryPreferenceStore::contains(const QString& key) const { return values_.contains(key); }

}  // namespace zv
