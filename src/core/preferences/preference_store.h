#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "core/preferences/settings_ini.h"

namespace zv {

// The one key-value store of user settings. Absent is distinguishable from any value.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    // Setters answer false when the value could not be stored.
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setBool(const QString& key, bool value) = 0;
    virtual bool setInt(const QString& key, qint64 value) = 0;
    virtual bool setDouble(const QString& key, double value) = 0;
    virtual bool setStringList(const QString& key, const QStringList& value) = 0;
    virtual bool remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
};

// INI file in the XDG config folder, or at a given path (tests use a temporary file), read and
// written by the application's own code (SettingsIni) in the format and with the keys earlier versions
// wrote. The file is opened as every file of the application is (RegularFile: never waiting, a
// regular file only), once for each reading, and its bytes are parsed in memory; a save writes the
// whole file anew beside it and renames it into place (AtomicFileWriter), so a save that fails leaves
// the earlier file whole. A symbolic link is followed: a link to a regular file is read and written
// through (the link stays a link).
//
// A file that is not a regular file (a FIFO would block the start for good, a device could be
// endless) or is larger than kMaxFileBytes is refused before anything reads it, and so is one that
// cannot be opened for reading (no permission): the run starts with the defaults, reports the refusal
// to StorageProblems and the log, keeps values set during the run in memory only (their setters
// answer false) and never writes the file. Found so at a save, later in the run, the run keeps what
// it has and says so.
//
// Each save holds the settings' lock, "<file>.lock" beside it (OwnFileLock: flock, so another copy
// of the program saving at the same moment waits its turn, and nothing is left to remove when a copy
// dies), reads the file again and puts the run's changes onto what it holds, as another copy may
// have saved since. The lock is tried for kLockBound at most. A lock path that holds anything but a
// regular file is refused: the run then keeps its values in memory, says why once (StorageProblems
// and one log line) and never touches the file or the lock again. A save that cannot be made for
// another reason (the lock held past the bound, a full disk, a folder the user cannot write) keeps
// the run's changes in memory, says why once, and the next change tries again with all of them.
//
// Only that one file is read: not the organisation-wide file beside its folder, nor the system-wide
// ones.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    // Far above any settings file the application writes (a few KiB), far below what would hold up
    // the start or fill memory.
    static constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024;
    // How long a save waits for another copy of the program to finish its own, in short tries that
    // never block.
    static constexpr std::chrono::milliseconds kLockBound{100};

    SettingsPreferenceStore();  // ~/.config/ZantriViewer/ZantriViewer.ini
    explicit SettingsPreferenceStore(const QString& iniPath);

    // Why the file cannot be written, tried without changing its content (the folders and an empty
    // file are made when missing), naming what stands in the way ("its folder <folder> is a named pipe
    // (FIFO), not a folder", "it is a link to nothing (<target>: No such file or directory)"); nothing
    // when it can.
    static std::optional<QString> writeProblem(const QString& path);
    // Why the file must not or cannot be read: not a regular file, larger than kMaxFileBytes, or it
    // cannot be read. Nothing when it may be read, or is missing. Reads it as the store does.
    static std::optional<QString> readProblem(const QString& path);
    // False once the file was refused: the run works on the defaults and its own changes, in memory.
    bool usesFile() const { return usesFile_; }
    ~SettingsPreferenceStore() override;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool setBool(const QString& key, bool value) override;
    bool setInt(const QString& key, qint64 value) override;
    bool setDouble(const QString& key, double value) override;
    bool setStringList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;
    bool contains(const QString& key) const override;

private:
    // A change of the run not saved yet: a value, or the key's removal.
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };
    // The file's bytes (empty when it is missing), or why it is refused.
    struct Reading {
        QByteArray bytes;
        std::optional<QString> problem;
    };
    static Reading read(const QString& path);

    // The file refused: at the start the run has the defaults, at a save it keeps what it has.
    enum class When { atStart, duringRun };
    void refuse(When when, const QString& reason);
    // A save that could not be made, told once. A save that is never tried again (its lock is
    // refused) stops the run's use of the file.
    enum class Again { atTheNextChange, never };
    void tellUnsaved(const QString& reason, Again again = Again::atTheNextChange);
    bool change(Change change);
    bool save();

    QString path_;
    bool usesFile_ = false;
    bool toldUnsaved_ = false;
    // What the run sees: the file as last read or saved, with the run's changes.
    SettingsIni values_;
    QList<Change> unsaved_;
};

// Memory-only store for tests and demonstrations; can be told to fail writes.
class InMemoryPreferenceStore final : public PreferenceStore {
public:
    bool failWrites = false;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool setBool(const QString& key, bool value) override;
    bool setInt(const QString& key, qint64 value) override;
    bool setDouble(const QString& key, double value) override;
    bool setStringList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;
    bool contains(const QString& key) const override;

private:
    QVariantMap values_;
};

}  // namespace zv
