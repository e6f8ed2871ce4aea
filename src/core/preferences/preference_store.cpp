#include "core/preferences/preference_store.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "core/utils/app_logger.h"
#include "core/utils/regular_file.h"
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

namespace {

// Where QSettings keeps the user's INI file of this organisation and application.
QString userSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ZantriViewer/ZantriViewer.ini");
}

// Rounded up to a tenth, so a file just past the bound never reads as the bound itself.
QString mebibytesText(qint64 bytes) {
    const double tenths = std::ceil(double(bytes) * 10.0 / (1024.0 * 1024.0));
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral(" MiB");
}

}  // namespace

SettingsPreferenceStore::SettingsPreferenceStore() {
    // Looked at before QSettings reads it: its constructor reads the whole file, and the append test
    // below would block on a FIFO.
    const QString path = userSettingsPath();
    if (const auto problem = readProblem(path)) {
        refuse(path, *problem);
        return;
    }
    // By its path: organisation and application names would add the fallback files, which QSettings
    // reads at its start and at every save, unchecked.
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Known at the start, not only at the first change of a setting.
    if (const auto problem = writeProblem(settings_->fileName())) {
        StorageProblems::instance().report({StorageProblem::Kind::settings, settings_->fileName(), *problem});
    }
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath) {
    if (const auto problem = readProblem(iniPath)) {
        refuse(iniPath, *problem);
        return;
    }
    settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

std::optional<QString> SettingsPreferenceStore::readProblem(const QString& path) {
    // Opened and closed without reading: QSettings reads the file itself, by its path. A file it may
    // not open it takes for an empty one, and would replace with the run's values at the first
    // change.
    const RegularFile file = RegularFile::openForReading(path);
    // Made when first written.
    if (file.isMissing()) return std::nullopt;
    if (file.isRefused()) return file.problem();
    if (!file.isOpen()) return QStringLiteral("it cannot be read (") + file.problem() + QLatin1Char(')');
    if (file.size() > kMaxFileBytes) {
        return QStringLiteral("it is ") + mebibytesText(file.size()) + QStringLiteral(", larger than the ") +
               QString::number(kMaxFileBytes / (1024 * 1024)) + QStringLiteral(" MiB a settings file may be");
    }
    return std::nullopt;
}

std::optional<QString> SettingsPreferenceStore::lockProblem(const QString& path) {
    // QLockFile only ever makes small regular files there: anything else, a link included, would hold
    // the save in its wait for good (a FIFO it reads, a folder or a link it can neither take nor
    // remove). The helper beside the lock is taken the same way when the lock looks stale.
    const QString lock = path + QStringLiteral(".lock");
    for (const QString& file : {lock, lock + QStringLiteral(".rmlock")}) {
        if (const auto kind = RegularFile::nonRegularKind(file, RegularFile::Links::refuse)) {
            return QStringLiteral("its lock file ") + file + QStringLiteral(" is ") + *kind +
                   QStringLiteral(", not a regular file");
        }
    }
    return std::nullopt;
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
    const RegularFile file = RegularFile::openForAppending(path);
    if (!file.isOpen()) return file.problem();
    return std::nullopt;
}

void SettingsPreferenceStore::keepInMemory() {
    if (!settings_) return;
    // What the run has set so far stays for the run.
    for (const QString& key : settings_->allKeys()) memory_.insert(key, settings_->value(key));
    settings_.reset();
}

void SettingsPreferenceStore::refuse(const QString& path, const QString& reason) {
    keepInMemory();
    devLogWarning(QStringLiteral("Settings file not read: ") + reason +
                      QStringLiteral("; running with the default settings and leaving the file as it is"),
                  QStringLiteral("SettingsPreferenceStore"), LogData{{QStringLiteral("path"), path}});
    StorageProblems::instance().report({StorageProblem::Kind::settingsRefused, path, reason});
}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

QVariant SettingsPreferenceStore::valueOf(const QString& key) const {
    return settings_ ? settings_->value(key) : memory_.value(key);
}

std::optional<QString> SettingsPreferenceStore::getString(const QString& key) const {
    return typed<QString>(valueOf(key));
}
std::optional<bool> SettingsPreferenceStore::getBool(const QString& key) const {
    return typed<bool>(valueOf(key));
}
std::optional<qint64> SettingsPreferenceStore::getInt(const QString& key) const {
    return typed<qint64>(valueOf(key));
}
std::optional<double> SettingsPreferenceStore::getDouble(const QString& key) const {
    return typed<double>(valueOf(key));
}
std::optional<QStringList> SettingsPreferenceStore::getStringList(const QString& key) const {
    return typed<QStringList>(valueOf(key));
}

bool SettingsPreferenceStore::fileStillUsable() {
    if (!settings_) return false;
    const QString path = settings_->fileName();
    // QSettings reads the file again before it writes when the file changed on disk: one swapped for
    // a FIFO or a huge one since the start is refused as it would have been then. Checked before any
    // change reaches QSettings, which would otherwise write (and so read) it when dropped.
    if (const auto problem = readProblem(path)) {
        refuse(path, *problem);
        return false;
    }
    // Right before the save, so that a lock path made into something else while the window runs is
    // caught too.
    if (const auto problem = lockProblem(path)) {
        keepInMemory();
        devLogWarning(QStringLiteral("Settings not saved: ") + *problem +
                          QStringLiteral("; the changes of this run are kept until it ends, and neither "
                                         "the settings file nor its lock is touched again"),
                      QStringLiteral("SettingsPreferenceStore"), LogData{{QStringLiteral("path"), path}});
        StorageProblems::instance().report({StorageProblem::Kind::settings, path, *problem});
        return false;
    }
    return true;
}

bool SettingsPreferenceStore::commit() {
    settings_->sync();
    // setValue also queued a save of its own for the event loop, which would read the file again
    // (were it changed on disk since) without the checks above; this one has saved it already.
    QCoreApplication::removePostedEvents(settings_.get(), QEvent::UpdateRequest);
    if (settings_->status() == QSettings::NoError) return true;
    const QString reason = settings_->status() == QSettings::AccessError
                               ? writeProblem(settings_->fileName()).value_or(QStringLiteral("access denied"))
                               : QStringLiteral("the file is not a settings file");
    StorageProblems::instance().report({StorageProblem::Kind::settings, settings_->fileName(), reason});
    return false;
}

bool SettingsPreferenceStore::store(const QString& key, const QVariant& value) {
    if (!fileStillUsable()) {
        // Kept for the run only: the refused file is never written.
        memory_.insert(key, value);
        return false;
    }
    settings_->setValue(key, value);
    return commit();
}

bool SettingsPreferenceStore::setString(const QString& key, const QString& value) {
    return store(key, value);
}
bool SettingsPreferenceStore::setBool(const QString& key, bool value) { return store(key, value); }
bool SettingsPreferenceStore::setInt(const QString& key, qint64 value) { return store(key, value); }
bool SettingsPreferenceStore::setDouble(const QString& key, double value) { return store(key, value); }
bool SettingsPreferenceStore::setStringList(const QString& key, const QStringList& value) {
    return store(key, value);
}
bool SettingsPreferenceStore::remove(const QString& key) {
    if (!fileStillUsable()) {
        memory_.remove(key);
        return false;
    }
    settings_->remove(key);
    return commit();
}
bool SettingsPreferenceStore::contains(const QString& key) const {
    return settings_ ? settings_->contains(key) : memory_.contains(key);
}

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
