/*
 * Sets up a provider container in which discovery, the scan timer, the main camera and the
 * preference store are scripted, while the scan and selection notifiers are the real ones. A test
 * sets fields on the fakes, triggers a scan or a selection through the notifiers, and reads the
 * resulting state. The factories look at the fixture's members when they run, so a test that wants
 * another preference store must assign it before the first read.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/async/event_stream.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/view_models/local_camera_selection_dialog_view_model.h"
#include "presentation/navigation/root_navigator.h"
#include "support/local_camera_gateway_stub.h"
#include "support/test_support.h"

namespace zv::test {

// Discovery answers what the test scripts at the moment the scan is answered; while held, scans
// wait until released.
class ScriptedDiscovery : public GatewayStub {
public:
    QStringList devices;
    std::optional<QString> failure;
    bool hold = false;
    int calls = 0;

    // Counts the call at once, so held and failing scans are included. The failure and the device
    // list are read after the gate, which lets a test change the script while a scan is waiting. A
    // set failure wins over the devices.
    QCoro::Task<QStringList> discoverDevices() override {
        ++calls;
        if (hold) {
            // The waiting coroutine keeps this handle and release() signals through the stored
            // copy, so both have to refer to the same stream.
            EventStream<int> gate;
            gates_.push_back(gate);
            auto opened = gate.next();
            co_await opened;
        }
        if (failure) throw PlainException(*failure);
        auto answer = devices;  // co_return of a member would move it out
        co_return answer;
    }
    void release() {
        // The list is moved out before the gates open, because a resumed scan may lead to a new
        // one that adds its own gate while this loop is running. If hold is still set, that new
        // scan waits for the next release.
        auto gates = std::move(gates_);
        gates_.clear();
        for (auto& g : gates) g.add(1);
        // Lets the resumed scans deliver their results, so a test can check the state right after
        // release().
        settle();
    }
    int waiting() const { return static_cast<int>(gates_.size()); }

    // n cameras named "CAM-<i>" at "/dev/video<i>".
    static QStringList cameras(int n) {
        // The single argument fills both places: for n = 2 the list is "CAM-0 (/dev/video0)" and
        // "CAM-1 (/dev/video1)". Zero gives an empty list.
        QStringList out;
        for (int i = 0; i < n; ++i) out << QStringLiteral("CAM-%1 (/dev/video%1)").arg(i);
        return out;
    }

private:
    std::vector<EventStream<int>> gates_;
};

// Polling never ticks on its own: every scan in these tests is a new watch or a refresh.
struct IdleScanTimer final : ScanTimer {
    // The callback is dropped, so no timed scan can change a count or a list in the middle of a
    // test.
    void start(int, std::function<void()>) override {}
    void stop() override {}
};

// The main camera selection, scripted per call.
class FakeMainCamera final : public LocalCameraMainCameraPort {
public:
    MainCameraState state;
    // Applied by selectCamera; throws when it holds a text.
    std::function<void(const QString& id, MainCameraState& state)> outcome;
    std::optional<QString> throwText;
    QStringList selected;

    MainCameraState mainCameraState() const override { return state; }
    // The id is recorded before a scripted throw, so a failed attempt still counts as asked. A
    // throw leaves the state as it was and sends no signal; otherwise the outcome is applied
    // before the signal, so listeners read the new state.
    QCoro::Task<void> selectCamera(QString id) override {
        selected << id;
        if (throwText) throw PlainException(*throwText);
        if (outcome) outcome(id, state);
        emit mainCameraStateChanged();
        co_return;
    }
};

// A preference store that cannot be read.
class UnreadableStore final : public PreferenceStore {
public:
    std::optional<QString> getString(const QString&) const override { throw StateError("store is locked"); }
    std::optional<bool> getBool(const QString&) const override { throw StateError("store is locked"); }
    std::optional<qint64> getInt(const QString&) const override { throw StateError("store is locked"); }
    std::optional<double> getDouble(const QString&) const override { throw StateError("store is locked"); }
    std::optional<QStringList> getStringList(const QString&) const override {
        throw StateError("store is locked");
    }
    // Writes fail by returning false, unlike the reads above, which throw.
    bool setString(const QString&, const QString&) override { return false; }
    bool setBool(const QString&, bool) override { return false; }
    bool setInt(const QString&, qint64) override { return false; }
    bool setDouble(const QString&, double) override { return false; }
    bool setStringList(const QString&, const QStringList&) override { return false; }
    bool remove(const QString&) override { return false; }
    bool contains(const QString&) const override { return false; }
};

struct SelectionFixture : ::testing::Test {
    ProviderContainer container;
    std::shared_ptr<ScriptedDiscovery> discovery = std::make_shared<ScriptedDiscovery>();
    std::shared_ptr<FakeMainCamera> mainCamera = std::make_shared<FakeMainCamera>();
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();

    void SetUp() override {
        container.overrideFactory<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider,
                                                           [this](ProviderContainer&) { return discovery; });
        // The real scan notifier is built here; just its data source and its timer are replaced.
        container.overrideFactory<QuorbelDeviceScanNotifier>(
            quorbelDeviceScanProvider, [](ProviderContainer& c) {
                return std::make_shared<QuorbelDeviceScanNotifier>(
                    c.read(quorbelDeviceDatasourceProvider),
                    [] { return std::unique_ptr<ScanTimer>(std::make_unique<IdleScanTimer>()); });
            });
        container.overrideFactory<LocalCameraMainCameraPort>(
            localCameraMainCameraPortProvider, [this](ProviderContainer&) { return mainCamera; });
        // Reads prefs when the factory runs, not now, which is what lets a test swap the store
        // after SetUp.
        container.overrideFactory<PreferenceStore>(preferenceStoreProvider,
                                                   [this](ProviderContainer&) { return prefs; });
    }

    QuorbelDeviceScanNotifier& scan() { return container.read(quorbelDeviceScanProvider); }
    LocalCameraSelectionDialogNotifier& selection() {
        return container.read(localCameraSelectionDialogProvider);
    }
    // The selection notifier once its preference has been read.
    LocalCameraSelectionDialogNotifier& loadedSelection() {
        auto& s = selection();
        // A fatal assertion needs a void function, so a timeout is recorded as a failure and the
        // notifier is still returned.
        EXPECT_TRUE(waitUntil([&] { return s.state().isPreferenceInitialized; }));
        return s;
    }
};

// The routes' panels, bottom to top, by object name.
inline QStringList routeNames(const RootNavigator& navigator) {
    QStringList names;
    for (auto* route : navigator.routes())
        names << (route->panel() ? route->panel()->objectName() : QString());
    return names;
}

}  // namespace zv::test
