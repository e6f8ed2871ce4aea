/*
 * Gives settings tests a preference store that logs its writes and can refuse one, and a bed that
 * places it behind the provider container. Code that resolves preferenceStoreProvider from the
 * container reaches the same object the test holds as prefs. A test can therefore set values or a
 * failing write there, act through the window, and then check both the log and the stored values.
 */
#pragma once

#include <memory>
#include <vector>

#include <QTemporaryDir>
#include <QWidget>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"

namespace zv::test {

// A memory store that records its writes in order and can fail one of them (counted from 1).
class RecordingPreferenceStore final : public PreferenceStore {
public:
    std::vector<QString> writes;  // "setInt logo_mode", "remove logo_custom_svg_path", ...
    // Zero disables the failure, since the log already holds at least one entry when it is
    // compared.
    int failWriteNumber = 0;

    std::optional<QString> getString(const QString& k) const override { return inner_.getString(k); }
    std::optional<bool> getBool(const QString& k) const override { return inner_.getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return inner_.getInt(k); }
    std::optional<double> getDouble(const QString& k) const override { return inner_.getDouble(k); }
    std::optional<QStringList> getStringList(const QString& k) const override {
        return inner_.getStringList(k);
    }
    bool setString(const QString& k, const QString& v) override {
        return write(QStringLiteral("setString ") + k) && inner_.setString(k, v);
    }
    bool setBool(const QString& k, bool v) override {
        return write(QStringLiteral("setBool ") + k) && inner_.setBool(k, v);
    }
    bool setInt(const QString& k, qint64 v) override {
        return write(QStringLiteral("setInt ") + k) && inner_.setInt(k, v);
    }
    bool setDouble(const QString& k, double v) override {
        return write(QStringLiteral("setDouble ") + k) && inner_.setDouble(k, v);
    }
    bool setStringList(const QString& k, const QStringList& v) override {
        return write(QStringLiteral("setStringList ") + k) && inner_.setStringList(k, v);
    }
    bool remove(const QString& k) override {
        return write(QStringLiteral("remove ") + k) && inner_.remove(k);
    }
    bool contains(const QString& k) const override { return inner_.contains(k); }

private:
    // Logs first, so a refused write still appears in writes. Returning false short-circuits the
    // caller's &&, leaving inner_ untouched. With failWriteNumber 2, the second write fails and
    // the third succeeds, because the size is then 3.
    bool write(const QString& what) {
        writes.push_back(what);
        return static_cast<int>(writes.size()) != failWriteNumber;
    }
    InMemoryPreferenceStore inner_;
};

// A container over a recording store and a shown window the dialogs open in.
struct SettingsTestBed {
    std::shared_ptr<RecordingPreferenceStore> prefs = std::make_shared<RecordingPreferenceStore>();
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    QTemporaryDir files;

    SettingsTestBed() {
        // The cast shares ownership, so container and test use one store.
        container.overrideWith(preferenceStoreProvider, std::static_pointer_cast<PreferenceStore>(prefs));
    }
    // The body runs before members are destroyed, so the window goes while the folder still
    // exists; member order alone would remove files first.
    ~SettingsTestBed() { window.reset(); }

    // A second call destroys the previous window, so earlier references to it dangle.
    QWidget& showWindow() {
        window = std::make_unique<QWidget>();
        window->resize(1188, 720);
        window->show();
        return *window;
    }
    // A file under the test's folder with these bytes.
    QString file(const QString& name, const QByteArray& bytes) const;
};

inline const QByteArray kTinySvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\" "
    "fill=\"red\"/></svg>";

}  // namespace zv::test
