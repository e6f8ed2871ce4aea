/*
 * Keeps the user's settings in an INI file, with a memory-only variant that shares the same typed
 * reading. Getters look at the values in memory. A setter of the file store applies its change to
 * memory, queues it and tries a save, which takes the lock, reads the file again, replays the
 * queue onto it and replaces the file. The queue is emptied after the replacement succeeded, so a
 * failed save is made up for by the next change. Once usesFile_ is false, changes reach memory
 * only and are no longer queued.
 */
#include "core/preferences/preference_store.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <type_traits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/utils/app_logger.h"
#include "core/utils/atomic_file_writer.h"
#include "core/utils/own_file_lock.h"
#include "core/utils/regular_file.h"
#include "core/utils/storage_problems.h"

namespace zv {

namespace {
template <class T>
std::optional<T> typed(const QVariant& v) {
    // A missing key and a value whose binary form SettingsIni does not decode both arrive as an
    // invalid QVariant, so both read as absent.
    if (!v.isValid()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        // INI files read back bools as text.
        if (v.typeId() == QMetaType::QString) {
            const auto s = v.toString();
            if (s == QLatin1String("true")) return true;
            if (s == QLatin1String("false")) return false;
            return std::nullopt;
        }
        // Numbers are not taken for bools: 1 gives nullopt, whether it was set in this run or read
        // from the file as the text "1".
        if (v.typeId() != QMetaType::Bool) return std::nullopt;
        return v.toBool();
    } else if constexpr (std::is_same_v<T, qint64>) {
        bool ok = false;
        const auto n = v.toLongLong(&ok);
        // Text that is not a whole number, such as "1.5", gives nullopt; the plain result would be
        // 0 and look like a stored value.
        return ok ? std::optional<qint64>(n) : std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        bool ok = false;
        const auto n = v.toDouble(&ok);
        return ok ? std::optional<double>(n) : std::nullopt;
    } else if constexpr (std::is_same_v<T, QStringList>) {
        // A single string becomes a list of one. SettingsIni writes a list of one item as plain
        // text, with no comma to mark it as a list, so it comes back as a string.
        return v.toStringList();
    } else {
        return v.toString();
    }
}
}  // namespace

namespace {

const QString kSettingsLogTag = QStringLiteral("SettingsPreferenceStore");

// Where the user's INI file of this organisation and application has always been.
QString userSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ZantriViewer/ZantriViewer.ini");
}

// Rounded up to a tenth, so a file just past the bound never reads as the bound itself.
QString mebibytesText(qint64 bytes) {
    // One byte past 16 MiB is 160.00001 tenths, rounded up to 161 and shown as "16.1 MiB";
    // ordinary rounding would show "16.0 MiB".
    const double tenths = std::ceil(double(bytes) * 10.0 / (1024.0 * 1024.0));
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral(" MiB");
}

// bytes is nullopt when the bound was passed only during the reading, so that no full size is
// known.
QString tooLargeText(std::optional<qint64> bytes) {
    const QString bound = QString::number(SettingsPreferenceStore::kMaxFileBytes / (1024 * 1024)) +
                          QStringLiteral(" MiB a settings file may be");
    return bytes ? QStringLiteral("it is ") + mebibytesText(*bytes) + QStringLiteral(", larger than the ") +
                       bound
                 : QStringLiteral("it is larger than the ") + bound;
}

// What stands at a path where a folder should be, in the words of a refusal; nothing when a folder
// is there, nothing is (the search goes on above it), or it cannot be looked at.
struct InTheWay {
    bool folder = false;
    bool nothing = false;
    QString kind;
};
InTheWay whatIsAt(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {true, false, {}};
        return {false, false, S_ISREG(info.st_mode) ? QStringLiteral("a file") : fileKindText(info.st_mode)};
    }
    // Kept at once, as the lstat below can overwrite errno.
    const int cause = errno;
    if (cause == ELOOP) return {false, false, symbolicLinkLoopText()};
    struct stat link {};
    // For a link whose target is missing, stat reports ENOENT just as for an absent path; lstat
    // looks at the link itself and tells the two apart.
    if (cause == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return {false, false, QStringLiteral("a link to nothing")};
    if (cause == ENOENT || cause == ENOTDIR) return {false, true, {}};
    // Another failure, such as EACCES, says nothing about what is there. With neither kind nor
    // nothing set, the caller ends its search here.
    return {true, false, {}};
}

// Why the settings' folder cannot be there, naming what is in its way: the folder itself, or the
// nearest path above it, being something else. Makes the folders that are missing.
std::optional<QString> settingsFolderProblem(const QString& folder) {
    // Cleared so that the cause read below is not left over from an earlier call.
    errno = 0;
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return std::nullopt;
    const int cause = errno;
    // Walks up until something explains the failure. With /a/b a regular file and /a/b/c wanted,
    // stat on /a/b/c gives ENOTDIR, which counts as nothing there; the next step finds /a/b, and
    // the text says that /a/b/c cannot be made because /a/b is a file.
    for (QString at = QDir::cleanPath(folder);;) {
        const InTheWay there = whatIsAt(at);
        if (!there.kind.isEmpty()) {
            return (at == QDir::cleanPath(folder)
                        ? QStringLiteral("its folder ") + at + QStringLiteral(" is ")
                        : QStringLiteral("its folder ") + folder + QStringLiteral(" cannot be made: ") + at +
                              QStringLiteral(" is ")) +
                   there.kind + QStringLiteral(", not a folder");
        }
        const QString above = QFileInfo(at).absolutePath();
        // Stops at the first path that exists as a folder, where the system's own error is the
        // better reason, and at the root, whose parent is itself.
        if (!there.nothing || above == at) break;
        at = above;
    }
    return QStringLiteral("its folder cannot be created") +
           (cause != 0
                ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(cause)) + QLatin1Char(')')
                : QString());
}

}  // namespace

SettingsPreferenceStore::SettingsPreferenceStore() : SettingsPreferenceStore(userSettingsPath()) {
    // Known at the start, not only at the first change of a setting.
    if (!usesFile_) return;
    // This check makes the missing folders and an empty file; the constructor that takes a path
    // does not run it. A problem found here leaves usesFile_ on, so each change still tries a
    // save.
    if (const auto problem = writeProblem(path_)) tellUnsaved(*problem);
}

// A missing file is no problem: it reads as no bytes, the store starts empty and the first save
// creates the file. A refused one leaves values_ empty and usesFile_ false.
SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath) : path_(iniPath) {
    const Reading reading = read(path_);
    if (reading.problem) {
        refuse(When::atStart, *reading.problem);
        return;
    }
    values_ = SettingsIni::parse(reading.bytes);
    usesFile_ = true;
}

// Writes nothing: changes still waiting in unsaved_ end with the run.
SettingsPreferenceStore::~SettingsPreferenceStore() = default;

SettingsPreferenceStore::Reading SettingsPreferenceStore::read(const QString& path) {
    // One opening, and the bytes read from it: what the path names a moment later is never opened.
    RegularFile file = RegularFile::openForReading(path);
    // Made when first written.
    if (file.isMissing()) return {};
    if (file.isRefused()) return {{}, file.problem()};
    if (!file.isOpen())
        return {{}, QStringLiteral("it cannot be read (") + file.problem() + QLatin1Char(')')};
    // Checked before any byte is read; a file of exactly kMaxFileBytes is accepted.
    if (file.size() > kMaxFileBytes) return {{}, tooLargeText(file.size())};
    // Bounded a second time, as the file can grow after its size was taken.
    std::optional<QByteArray> bytes = file.readAll(kMaxFileBytes);
    if (!bytes) {
        return {{},
                file.isTooLarge()
                    ? tooLargeText(std::nullopt)
                    : QStringLiteral("it cannot be read (") + file.problem() + QLatin1Char(')')};
    }
    return {std::move(*bytes), std::nullopt};
}

std::optional<QString> SettingsPreferenceStore::readProblem(const QString& path) {
    // Reads the whole content and drops it, so a failure partway through is found as well.
    return read(path).problem;
}

std::optional<QString> SettingsPreferenceStore::writeProblem(const QString& path) {
    // The folder comes first: it is made when missing, and the opening below needs it.
    if (auto problem = settingsFolderProblem(QFileInfo(path).absolutePath())) return problem;
    // Appending nothing creates a missing file empty and leaves an existing one as it is.
    const RegularFile file = RegularFile::openForAppending(path);
    if (file.isOpen()) return std::nullopt;
    const QFileInfo info(path);
    // What is missing here is the link's target and not the path itself, so the target is named.
    if (file.isMissing() && info.isSymLink()) {
        return QStringLiteral("it is a link to nothing (") + info.symLinkTarget() + QStringLiteral(": ") +
               file.problem() + QLatin1Char(')');
    }
    return file.problem();
}

void SettingsPreferenceStore::refuse(When when, const QString& reason) {
    // Nothing turns this on again, so a refusal lasts for the run. values_ is left alone: empty at
    // the start, the run's current settings at a save.
    usesFile_ = false;
    const bool atStart = when == When::atStart;
    devLogWarning(QStringLiteral("Settings file not read: ") + reason +
                      (atStart ? QStringLiteral("; running with the default settings and leaving the file as "
                                                "it is")
                               : QStringLiteral("; this run keeps its changes in memory and leaves the file "
                                                "as it is")),
                  kSettingsLogTag, LogData{{QStringLiteral("path"), path_}});
    StorageProblems::instance().report(
        {atStart ? StorageProblem::Kind::settingsRefused : StorageProblem::Kind::settingsRefusedDuringRun,
         path_, reason});
}

void SettingsPreferenceStore::tellUnsaved(const QString& reason, Again again) {
    // Neither the file nor its lock is touched again.
    if (again == Again::never) usesFile_ = false;
    // Reported at each failure, while the log line below comes once. toldUnsaved_ is not cleared
    // by a good save, so a later failure adds no second line.
    StorageProblems::instance().report({StorageProblem::Kind::settings, path_, reason});
    if (toldUnsaved_) return;
    toldUnsaved_ = true;
    devLogWarning(QStringLiteral("Settings not saved: ") + reason +
                      (again == Again::never
                           ? QStringLiteral("; the changes of this run are kept until it ends, and neither "
                                            "the settings file nor its lock is touched again")
                           : QStringLiteral("; the changes of this run are kept in memory until it ends")),
                  kSettingsLogTag, LogData{{QStringLiteral("path"), path_}});
}

bool SettingsPreferenceStore::change(Change change) {
    // Applies for the run at once, saved or not.
    if (change.value) {
        values_.setValue(change.key, *change.value);
    } else {
        values_.remove(change.key);
    }
    // False means not saved; the getters already answer the new value.
    if (!usesFile_) return false;
    // The queue keeps earlier changes whose saves failed, in the order they were made. After two
    // failed saves, the third change carries three entries into the file.
    unsaved_.append(std::move(change));
    return save();
}

bool SettingsPreferenceStore::save() {
    // Made again when it went since the start; what is in the way shows when the lock is opened.
    const QString folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    // Taken before the file is read and kept in scope until the method returns: a copy saving
    // between the reading and the replacement would have its changes overwritten.
    const OwnFileLock lock = OwnFileLock::take(path_ + QStringLiteral(".lock"), kLockBound);
    switch (lock.state()) {
        case OwnFileLock::State::held:
            break;
        case OwnFileLock::State::refused:
            tellUnsaved(lock.refusalText(), Again::never);
            return false;
        case OwnFileLock::State::busy:
            tellUnsaved(QStringLiteral("its lock file ") + lock.path() +
                        QStringLiteral(" is held by another "
                                       "running program"));
            return false;
        default:
            // Looks at the folder again and names what is in its way; the lock's own reason is
            // given when the folder turns out to be there.
            tellUnsaved(settingsFolderProblem(folder).value_or(
                QStringLiteral("its lock file ") + lock.path() + QStringLiteral(" cannot be made (") +
                lock.problem() + QLatin1Char(')')));
            return false;
    }
    // Read again under the lock: another copy of the program may have saved since.
    const Reading reading = read(path_);
    if (reading.problem) {
        refuse(When::duringRun, *reading.problem);
        return false;
    }
    // A file deleted since the start parses as empty, so the new one holds only the queued
    // changes, and values_ takes that content too.
    SettingsIni saved = SettingsIni::parse(reading.bytes);
    // Replayed onto the file's content instead of writing values_. If another copy saved b=2 and
    // this run set a=5, the file gets both; writing values_ would lose b. Order matters: setting a
    // key and then removing it must leave it absent.
    for (const Change& each : unsaved_) {
        if (each.value) {
            saved.setValue(each.key, *each.value);
        } else {
            saved.remove(each.key);
        }
    }
    // Written beside it and renamed into its place: a failure leaves it whole.
    if (const auto failure = AtomicFileWriter::writeWhole(path_, saved.serialize())) {
        // writeProblem names an obstacle it can find, such as a folder that is not one; when it
        // finds none, the writer's own failure text is used.
        tellUnsaved(writeProblem(path_).value_or(QStringLiteral("it cannot be replaced in its folder ") +
                                                 folder + QStringLiteral(" (") + *failure +
                                                 QLatin1Char(')')));
        return false;
    }
    // Takes in what other copies saved, so the getters can now answer differently for keys this
    // run did not change.
    values_ = std::move(saved);
    unsaved_.clear();
    return true;
}

std::optional<QString> SettingsPreferenceStore::getString(const QString& key) const {
    // The getters do not read the disk: a setting saved by another copy shows up after this run's
    // next successful save.
    return typed<QString>(values_.value(key));
}
std::optional<bool> SettingsPreferenceStore::getBool(const QString& key) const {
    return typed<bool>(values_.value(key));
}
std::optional<qint64> SettingsPreferenceStore::getInt(const QString& key) const {
    return typed<qint64>(values_.value(key));
}
std::optional<double> SettingsPreferenceStore::getDouble(const QString& key) const {
    return typed<double>(values_.value(key));
}
std::optional<QStringList> SettingsPreferenceStore::getStringList(const QString& key) const {
    return typed<QStringList>(values_.value(key));
}

bool SettingsPreferenceStore::setString(const QString& key, const QString& value) {
    return change({key, QVariant(value)});
}
bool SettingsPreferenceStore::setBool(const QString& key, bool value) {
    return change({key, QVariant(value)});
}
bool SettingsPreferenceStore::setInt(const QString& key, qint64 value) {
    // The value keeps its type in memory until a later save parses the file again; a 5 set here
    // then comes back as the text "5", which typed() converts.
    return change({key, QVariant(value)});
}
bool SettingsPreferenceStore::setDouble(const QString& key, double value) {
    return change({key, QVariant(value)});
}
bool SettingsPreferenceStore::setStringList(const QString& key, const QStringList& value) {
    return change({key, QVariant(value)});
}
// Also removes the keys below this one: "view" takes "view/zoom" with it. A key that is empty or
// holds only slashes clears every setting.
bool SettingsPreferenceStore::remove(const QString& key) { return change({key, std::nullopt}); }
bool SettingsPreferenceStore::contains(const QString& key) const { return values_.contains(key); }

std::optional<QString> InMemoryPreferenceStore::getString(const QString& key) const {
    // Keys are used exactly as given: "/a" and "a" are two keys here, but one in the file store,
    // which drops empty parts.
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
    // Refuses before touching values_, so the earlier value stays readable. The file store
    // differs: its failed save still changes what the getters answer.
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
    // Takes this exact key only; "view/zoom" stays when "view" is removed. Removing an absent key
    // also answers true.
    values_.remove(key);
    return true;
}
bool InMemoryPreferenceStore::contains(const QString& key) const { return values_.contains(key); }

}  // namespace zv
