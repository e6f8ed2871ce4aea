#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QMetaObject>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"
#include "features/property_controls/presentation/providers/property_error_message_mapper.h"
#include "features/property_controls/presentation/utils/control_timer.h"

namespace zv {

class PropertyRepository;
class PropertyTargetStreamingNotifier;

// The key of one live value's poller: equal and hashed on the target's camera id and type and
// the identifier.
struct RealtimePropertyParams {
    CameraPropertyControlTarget target;
    RealtimePropertyId propertyId = RealtimePropertyId::currentExposureTime;

    friend bool operator==(const RealtimePropertyParams& a, const RealtimePropertyParams& b) {
        return a.target.cameraId == b.target.cameraId && a.target.cameraType == b.target.cameraType &&
               a.propertyId == b.propertyId;
    }
};

struct RealtimePropertyParamsHash {
    std::size_t operator()(const RealtimePropertyParams& p) const noexcept;
};

struct RealtimePropertyState {
    enum class Kind { initial, loading, loaded, error };
    Kind kind = Kind::initial;
    // Loaded: none when no value is available.
    std::optional<int> value{};
    QString message{};

    static RealtimePropertyState initial() { return {}; }
    static RealtimePropertyState loading() { return {Kind::loading, std::nullopt, {}}; }
    static RealtimePropertyState loaded(std::optional<int> v) { return {Kind::loaded, v, {}}; }
    static RealtimePropertyState error(QString m) { return {Kind::error, std::nullopt, std::move(m)}; }

    friend bool operator==(const RealtimePropertyState&, const RealtimePropertyState&) = default;
};

// Reads one live value at once and every interval while the control target's camera is the one
// the main preview streams; "no value" and no timer otherwise. At most one reading is in flight:
// a network camera is asked without a receive time-out, so ticks over a stalled reading are
// skipped rather than piling up requests.
class RealtimePropertyNotifier : public StateNotifier<RealtimePropertyState> {
public:
    static constexpr int kDefaultIntervalMs = 2000;

    explicit RealtimePropertyNotifier(ControlTimerFactory timerFactory = makeQtControlTimer,
                                      int intervalMs = kDefaultIntervalMs);
    ~RealtimePropertyNotifier() override;

    // Throws StateError "Property target <cameraId> is incomplete." for a target without its
    // camera's part.
    void configure(const CameraPropertyControlTarget& target, RealtimePropertyId propertyId,
                   PropertyRepository& repository, PropertyTargetStreamingNotifier& streaming);
    // Follows the streaming flag from now on and reads it once on the next turn.
    void build();

    QCoro::Task<void> load();

    bool isPolling() const;
    bool isReading() const { return reading_; }

private:
    void handleStreaming(bool streaming);

    ControlTimerFactory timerFactory_;
    int intervalMs_;
    CameraPropertyControlTarget target_{};
    RealtimePropertyId propertyId_ = RealtimePropertyId::currentExposureTime;
    PropertyOperationTarget operationTarget_{};
    // Whole-run, set by configure(); they outlive the poller and its readings.
    PropertyRepository* repository_ = nullptr;
    PropertyTargetStreamingNotifier* streaming_ = nullptr;
    PropertyErrorMessageMapper errorMapper_{};
    bool isStreaming_ = false;
    bool disposed_ = false;
    bool reading_ = false;
    std::unique_ptr<ControlTimer> timer_;
    QMetaObject::Connection listening_;
};

// One poller per shown live value, released with the last view watching it.
extern const AutoDisposeFamily<RealtimePropertyNotifier, RealtimePropertyParams, RealtimePropertyParamsHash>
    realtimePropertyNotifierProvider;

}  // namespace zv
