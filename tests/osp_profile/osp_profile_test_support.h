/*
 * Builds camera states and stands in for the repositories that the profile tests run against, with
 * no device behind them. The builders give a selected local or network camera; the fakes answer
 * from fields a test fills in and record the calls they get. Some answers can be delayed, failed
 * or interrupted by a callback, which lets a test place an event in the middle of an operation.
 * Calls are recorded before any failure is thrown, so a refused write still appears in the lists.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "support/test_support.h"

namespace zv::test {

// Every OspProfileEvent the bus delivers while it lives, as "<Type> <key>[ <operation>: <message>]".
class OspEventLog {
public:
    // The handler captures this, so the subscription is tied to context_ and ends when the log is
    // destroyed.
    explicit OspEventLog(EventBus& bus) {
        bus.on<OspProfileEvent>(&context_, [this](std::shared_ptr<const OspProfileEvent> e) {
            QString line = e->typeName() + QLatin1Char(' ') + e->deviceKey();
            // Only a failure carries an operation and a message, for example
            // "OspProfileOperationFailedEvent A save osp profile: ..."; other events stop after
            // the device key.
            if (const auto* f = dynamic_cast<const OspProfileOperationFailedEvent*>(e.get())) {
                line += QLatin1Char(' ') + f->operation() + QStringLiteral(": ") + f->message();
            }
            lines.append(line);
        });
    }
    QStringList lines;

private:
    // Declared after lines and so destroyed before it: the subscription is gone before the list it
    // writes to.
    QObject context_;
};

inline QList<LocalCameraFormatEntity> ospCameraFormats() {
    return {{0, 0, 1920, 1080, 30, ZnImageFormat::mjpg}, {1, 1, 1280, 720, 30, ZnImageFormat::yuy2}};
}

inline std::shared_ptr<const PreparedLocalCamera> ospUsbCamera(const QString& name, const QString& path,
                                                               const QString& uid) {
    // The uid is what the panel offers as the default profile name. The object is shared and
    // const, so one camera can sit in the main state and in a session store at once.
    return std::make_shared<UsbLocalCamera>(name, path, ZnCameraInterfaceType::usb, ospCameraFormats(), 0,
                                            ZnUsbDeviceSpeed::superSpeed, uid, QStringLiteral("2560"),
                                            QStringLiteral("C1D4"), QStringLiteral("1"), QStringLiteral("2"));
}

// A selected local camera opened in the main session "main-<path>".
inline MainCameraState ospLocalState(std::shared_ptr<const PreparedLocalCamera> camera) {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.cameraType = CameraType::local;
    s.id = camera->devicePath();
    LocalCameraSession session;
    // The same id that the fixture gives its property target, so target and session describe one
    // opened camera.
    session.id = QStringLiteral("main-") + camera->devicePath();
    session.handle = ZnCameraHandle{7};
    session.isOpen = true;
    s.session = session;
    // Moved last, because the lines above still read the device path through this pointer.
    s.localCamera = std::move(camera);
    return s;
}

inline MainCameraState ospBralixState(const QString& ip, const QString& name, bool initialized,
                                      int port = 8080) {
    MainCameraState s;
    // Selected whatever initialized says, so a test can have a camera that is chosen but not
    // ready. No local camera or session is set.
    s.status = MainCameraSelectionStatus::selected;
    s.cameraType = CameraType::bralix;
    s.id = ip;
    s.bralix =
        BralixEntity(BralixEntityFields{.ip = ip,
                                        .deviceName = name,
                                        .initialized = initialized,
                                        .port = port,
                                        .selectedStreamFormat = BralixStreamFormat{"H264", 1280, 720, 30}});
    return s;
}

// Flags per camera id; reads of ids in `pending` wait until release(); writes are recorded.
class FakeOspRepository final : public OspProfileRepository {
public:
    // An id with no entry reads as disabled. A successful write updates the map, so later reads
    // see it.
    std::map<QString, ZnOspProfileFlag> flags;
    std::set<QString> failingReads;
    std::set<QString> pending;
    std::optional<QString> writeError;
    std::function<void()> duringWrite;
    QStringList writes;
    // Counts reads begun, while answered counts those past the hold, failed ones included. The
    // difference is the number still held.
    int reads = 0;
    int answered = 0;

    // Takes effect the next time the waiting read looks at the set, not during this call.
    void release(const QString& id) { pending.erase(id); }

    // The context is taken by value, so it lives in the coroutine's frame and its id stays valid
    // while the read is held.
    QCoro::Task<ZnOspProfileFlag> getOspProfileFlag(OspProfileCameraContext context) override {
        ++reads;
        // Checks again after each short pause, leaving the event loop free so the test can switch
        // cameras meanwhile.
        while (pending.count(context.id)) {
            auto pause = delay(1);
            co_await std::move(pause);
        }
        ++answered;
        if (failingReads.count(context.id)) throw PlainException(QStringLiteral("no flag"));
        const auto it = flags.find(context.id);
        co_return it == flags.end() ? ZnOspProfileFlag::disabled : it->second;
    }
    QCoro::Task<void> setOspProfileFlag(OspProfileCameraContext context, ZnOspProfileFlag flag) override {
        writes.append(context.deviceKey + QLatin1Char('=') + QString::number(znValue(flag)));
        auto pause = delay(1);
        co_await std::move(pause);
        // Runs once the write is under way but before its outcome, so a stream stopped here stops
        // during the write. With writeError set the throw follows and the flag stays unchanged.
        if (duringWrite) duringWrite();
        if (writeError) throw PlainException(*writeError);
        flags[context.id] = flag;
    }
};

// Every property reads with default 10 and writes; ids in `failing` fail their write; `afterWrites`
// runs after the n-th write. Records "<id>@<isp|uvc>" for each write.
class ResettablePropertyRepository final : public PropertyRepository {
public:
    std::set<PropertyIdentifier> failing;
    QStringList writes;
    // At -1 it matches no list size, so onStop never runs. At 3 it runs once, inside the third
    // write.
    int stopAfterWrites = -1;
    std::function<void()> onStop;

    QCoro::Task<Property> getProperty(PropertyOperationTarget, PropertyIdentifier id) override {
        Property p{id};
        // Differs from the default of 10, so a reset has something to change.
        p.value = 3;
        p.min = 0;
        p.max = 100;
        p.step = 1;
        p.defaultValue = 10;
        co_return p;
    }
    QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget, PropertyIdentifier) override {
        co_return PropertyValue{10, std::nullopt};
    }
    QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget, PropertyIdentifier) override {
        co_return PropertyRange{0, 100, 1, 10};
    }
    QCoro::Task<void> setPropertyValue(PropertyOperationTarget target, PropertyIdentifier id, int,
                                       std::optional<int>) override {
        // The value is not kept, only the property name and the control mode. Recording comes
        // before the failure check, so refused writes count towards stopAfterWrites too.
        writes.append(id.name() + QLatin1Char('@') + controlModeName(target.controlMode));
        if (static_cast<int>(writes.size()) == stopAfterWrites && onStop) onStop();
        if (failing.count(id)) throw PlainException(QStringLiteral("write refused"));
        co_return;
    }
    QCoro::Task<int> getCurrentExposure(PropertyOperationTarget) override { co_return 0; }
    QCoro::Task<int> getCurrentGain(PropertyOperationTarget) override { co_return 0; }
};

// Answers loadOspProfile with `osp` (or fails with `loadError`); records activations.
class FakeOspActivationRepository final : public ProfileActivationRepository {
public:
    std::optional<CompleteProfile> osp;
    std::optional<QString> loadError;
    QStringList calls;

    QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
        std::optional<ProfileLocalSessionContext>) override {
        // Returns an empty list, meaning the camera took every value.
        calls.append(QStringLiteral("activate ") + profile.profileName + QStringLiteral(" on ") +
                     camera->displayName());
        co_return UntakenProfileProperties{};
    }
    QCoro::Task<CompleteProfile> loadOspProfile(std::shared_ptr<const CameraIdentity> camera,
                                                std::optional<ProfileLocalSessionContext>) override {
        calls.append(QStringLiteral("load osp of ") + camera->displayName());
        auto pause = delay(1);
        co_await std::move(pause);
        // loadError wins even when osp is set; with neither set, the load fails with "no profile".
        if (loadError || !osp) throw PlainException(loadError.value_or(QStringLiteral("no profile")));
        co_return *osp;
    }
    QCoro::Task<void> saveOspProfile(ProfileCameraContext) override {
        // The unreachable co_return below makes this a coroutine, so the error surfaces when the
        // task is awaited rather than at the call.
        throw StateError(QStringLiteral("unused"));
        co_return;
    }
};

// The date is fixed so that the result is the same on every run; only the name and the format
// vary.
inline CompleteProfile ospStoredProfile(const QString& name,
                                        CameraProfile format = {1920, 1080, 30, "MJPG"}) {
    CompleteProfile p;
    p.profileName = name;
    p.productName = QStringLiteral("HZB");
    p.profileVersion = QStringLiteral("2");
    p.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
    p.controlMode = ControlMode::isp;
    p.cameraProfile = format;
    return p;
}

}  // namespace zv::test
