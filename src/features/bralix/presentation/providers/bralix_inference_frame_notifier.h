#pragma once

#include <optional>

#include <QString>

#include "core/async/event_stream.h"
#include "core/state/state_notifier.h"
#include "features/bralix/domain/entities/bralix_inference_frame.h"

namespace zv {

class BralixInferenceStreamService;

// The latest value of one address's inference stream: loading until the first value, then a frame
// or nothing (no inference data now), or the stream's error.
struct BralixInferenceFrameValue {
    enum class Status { loading, data, error };
    Status status = Status::loading;
    std::optional<BralixInferenceFrame> frame{};
    QString error{};

    friend bool operator==(const BralixInferenceFrameValue&, const BralixInferenceFrameValue&) = default;
};

// Watches the stream of one address for as long as it lives; its connection loop ends with it.
class BralixInferenceFrameNotifier : public StateNotifier<BralixInferenceFrameValue> {
public:
    BralixInferenceFrameNotifier(BralixInferenceStreamService& service, QString address);
    ~BralixInferenceFrameNotifier() override;

    const QString& address() const { return address_; }

private:
    friend struct BralixInferenceFrameNotifierAccess;

    BralixInferenceStreamService& service_;
    QString address_;
    EventStream<std::optional<BralixInferenceFrame>> stream_;
};

}  // namespace zv
