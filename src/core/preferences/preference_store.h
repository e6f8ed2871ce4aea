#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSettings;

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

// INI file in the XDG config folder, or at a given path (tests use a temporary file). A file that
// cannot be written is reported to StorageProblems: the user's file when the store is made (its
// folder is created and the file opened for appending), any file when a value cannot be stored.
//
// A file that is not a regular file (a FIFO would block the start for good, a device could be
// endless) or is larger than kMaxFileBytes is refused before anything reads it, and so is one that
// cannot be opened for reading (no permission): the run starts with the defaults, reports the refusal
// to StorageProblems and the log, keeps values set during the run in memory only (their setters
// answer false) and never writes the file. A symbolic link is followed: a link to an acceptable
// regular file is read and written through (the link stays a link).
//
// Only that one file is read: not the organisation-wide file beside its folder, nor the system-wide
// ones, which QSettings would otherwise read as fallbacks (and block on, were one a FIFO). Saving
// takes QSettings' lock file beside it, which QSettings reads and waits on without a limit: a lock
// path (or its stale-lock helper) that holds anything but a regular file is refused before every
// save, and the run then keeps its values in memory, says why once (StorageProblems and one log
// line) and never touches the file or the lock again.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    // Far above any settings file the application writes (a few KiB), far below what would hold up
    // the start or fill memory.
    static constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024;

    SettingsPreferenceStore();  // ~/.config/ZantriViewer/ZantriViewer.ini
    explicit SettingsPreferenceStore(const QString& iniPath);

    // Why the file cannot be written, tried without changing its content; nothing when it can.
    static std::optional<QString> writeProblem(const QString& path);
    // Why the file must not or cannot be read: not a regular file, larger than kMaxFileBytes, or it
    // cannot be opened for reading. Nothing when it may be read, or is missing. Opens it as every
    // file of the application is opened (RegularFile: never waiting, a regular file only) and reads
    // nothing of it.
    static std::optional<QString> readProblem(const QString& path);
    // Why a save of the file must not take its lock: "its lock file <path> is a named pipe (FIFO), not
    // a regular file" (a folder, a link, ...). Nothing when nothing or a regular file is there. Looks
    // without opening anything.
    static std::optional<QString> lockProblem(const QString& path);
    // False when the file was refused: the run works on the defaults, in memory.
    bool usesFile() const { return settings_ != nullptr; }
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
    // From now on the run keeps its values in memory and leaves the file alone.
    void keepInMemory();
    // keepInMemory, reporting that the file is not read, and why.
    void refuse(const QString& path, const QString& reason);
    QVariant valueOf(const QString& key) const;
    // The file is still one that may be read, and its lock one that may be taken; keeps the values in
    // memory and says why otherwise.
    bool fileStillUsable();
    bool store(const QString& key, const QVariant& value);
    bool commit();
    // None when the file was refused.
    std::unique_ptr<QSettings> settings_;
    // The values of a run whose file was refused.
    QVariantMap memory_;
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
