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
class SettingsPreferenceStore final : public PreferenceStore {
public:
    SettingsPreferenceStore();  // ~/.config/ZantriViewer/ZantriViewer.conf
    explicit SettingsPreferenceStore(const QString& iniPath);

    // Why the file cannot be written, tried without changing its content; nothing when it can.
    static std::optional<QString> writeProblem(const QString& path);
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
    bool commit();
    std::unique_ptr<QSettings> settings_;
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
