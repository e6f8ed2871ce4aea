/*
 * Turns one address's frame stream into notifier state: the constructor opens the stream and
 * starts a follower coroutine, which publishes each event as data, or a thrown failure as one
 * error, and then ends. The follower has a weak pointer and its own stream handle, so it can
 * outlive the notifier; the destructor's cancel and close bring it to its next check.
 */
#include "features/bralix/presentation/providers/bralix_inference_frame_notifier.h"

#include <exception>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/services/bralix_inference_stream_service.h"

namespace zv {

struct BralixInferenceFrameNotifierAccess {
    static void set(BralixInferenceFrameNotifier& n, BralixInferenceFrameValue value) {
        n.setState(std::move(value));
    }
};

namespace {

using InferenceFrameStream = EventStream<std::optional<BralixInferenceFrame>>;

QCoro::Task<void> followFrames(QPointer<BralixInferenceFrameNotifier> self, InferenceFrameStream stream) {
    std::optional<QString> failure;
    try {
        while (true) {
            auto next = stream.next();
            std::optional<std::optional<BralixInferenceFrame>> value = co_await std::move(next);
            // An empty outer optional means the stream is over. An empty inner one is still a
            // value and is published as data without a frame.
            if (!self || !value) co_return;
            BralixInferenceFrameValue state;
            state.status = BralixInferenceFrameValue::Status::data;
            state.frame = std::move(*value);
            BralixInferenceFrameNotifierAccess::set(*self, std::move(state));
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // An error replaces the last frame: the new state carries only the text.
    if (!self || !failure) co_return;
    BralixInferenceFrameValue state;
    state.status = BralixInferenceFrameValue::Status::error;
    state.error = *failure;
    BralixInferenceFrameNotifierAccess::set(*self, std::move(state));
}

}  // namespace

BralixInferenceFrameNotifier::BralixInferenceFrameNotifier(BralixInferenceStreamService& service,
                                                           QString address)
    : StateNotifier(BralixInferenceFrameValue{}), service_(service), address_(std::move(address)) {
    stream_ = service_.watchFrames(address_);
    followFrames(QPointer<BralixInferenceFrameNotifier>(this), stream_);
}

BralixInferenceFrameNotifier::~BralixInferenceFrameNotifier() {
    stream_.cancel();
    // Wakes the follower so that it sees this notifier gone and ends.
    stream_.close();
}

}  // namespace zv
