/*
 * Runs the capture side of one camera stream: messages arrive in an inbox, frames are pulled from
 * the SDK and results are posted to the UI side. The entry point posts its inbox first and then
 * enters runLoop, which alternates one capture turn with a wait that also reads the inbox. A turn
 * holds back while too many frames are under way; otherwise the request, the DMA probe and the
 * count of pending regular frames decide which kind of frame it takes. SDK error codes go through
 * one table, and the error policy then decides whether the loop tries again or ends.
 */
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"

#include <algorithm>
#include <thread>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "zantrisdk/zantri_camera_frame.h"

namespace zv {
namespace {

const QString kStreamIsolateTag = QStringLiteral("LocalCameraStreamIsolate");

struct CodeRow {
    LocalCameraStreamErrorCode code;
    std::int64_t value;
    const char* name;
};

// The one place that ties member, number and name together, searched in both directions. The
// unknown row has to stay at index 4, because rowOf falls back to it by position.
constexpr CodeRow kCodes[] = {
    {LocalCameraStreamErrorCode::timeout, -1, "timeout"},
    {LocalCameraStreamErrorCode::occupied, -2, "occupied"},
    {LocalCameraStreamErrorCode::internalError, -3, "internalError"},
    {LocalCameraStreamErrorCode::bufferCorrupted, -4, "bufferCorrupted"},
    {LocalCameraStreamErrorCode::unknown, -999, "unknown"},
};

const CodeRow& rowOf(LocalCameraStreamErrorCode code) {
    for (const CodeRow& r : kCodes) {
        if (r.code == code) return r;
    }
    return kCodes[4];
}

// Monotonic: a clock set back or forward must not make an interval.
std::int64_t systemNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::int64_t errorCodeValue(LocalCameraStreamErrorCode code) { return rowOf(code).value; }

// Folds unlisted numbers into unknown, so a round trip through errorCodeValue normalises them: -2
// stays -2, while -50 becomes unknown and then -999.
LocalCameraStreamErrorCode localCameraStreamErrorCodeFromCode(std::int64_t code) {
    for (const CodeRow& r : kCodes) {
        if (r.value == code) return r.code;
    }
    return LocalCameraStreamErrorCode::unknown;
}

QString memberName(LocalCameraStreamErrorCode code) { return QLatin1String(rowOf(code).name); }

QString textForm(LocalCameraStreamErrorCode code) {
    return QStringLiteral("LocalCameraStreamErrorCode.") + memberName(code);
}

// Repeats the numbers of kCodes by hand, so a row added there needs a case here too, or it is
// logged as a code the stream does not know.
QString localCameraStreamErrorMeaning(std::int64_t code) {
    switch (code) {
        case -1:
            return QStringLiteral("no frame within the wait limit");
        case -2:
            return QStringLiteral("device occupied");
        case -3:
            return QStringLiteral("internal error of the camera SDK");
        case -4:
            return QStringLiteral("frame buffer corrupted");
        case -999:
            return QStringLiteral("a frame sink failed, or an error code the stream does not know");
        default:
            return QStringLiteral("an error code the stream does not know");
    }
}

// An empty function falls back to the steady clock. An injected clock must not run backwards
// either, since the kept times are taken to be in ascending order.
LocalCameraStreamFpsCalculator::LocalCameraStreamFpsCalculator(Now now)
    : now_(now ? std::move(now) : Now(systemNowUs)) {}

// Frames at 0, 100, ... 1000 ms give 0 until the last one, when ten intervals span 1,000,000 us
// and the result is 10.
double LocalCameraStreamFpsCalculator::calculate() {
    const std::int64_t now = now_();
    // A gap of exactly two windows still counts as the same measurement; only a longer one drops
    // the old times.
    if (!frameTimesUs_.empty() && now - frameTimesUs_.back() > 2 * kWindowUs) frameTimesUs_.clear();
    frameTimesUs_.push_back(now);
    // Old times are dropped only while the second one is also at least a window old, so one frame
    // from before the window stays as its starting point.
    const std::int64_t windowStart = now - kWindowUs;
    while (frameTimesUs_.size() > 1 && frameTimesUs_[1] <= windowStart) frameTimesUs_.pop_front();
    // Past this check the front is at least a window older than the time just added, so there are
    // two or more entries and newest cannot be 0 in the division below.
    if (frameTimesUs_.front() > windowStart) return 0;
    // A frame followed closely by the next came out of a queue, and was made well before it was
    // posted: the window starts after it, at the burst's last frame, though never later than half a
    // window ago.
    const std::size_t newest = frameTimesUs_.size() - 1;
    // With frames at 0, 5, 10, 100, 200, ... 1000 ms, newest is 12 and the mean gap about 83 ms.
    // The two 5 ms gaps are under a quarter of that, so the start moves to index 2 and the rate is
    // 10 / 0.99 s, about 10.1, instead of 12.
    const double meanGapUs = static_cast<double>(now - frameTimesUs_.front()) / static_cast<double>(newest);
    std::size_t from = 0;
    // The start stays below newest and at least half a window back, so the final division has a
    // count of at least 1 and a span of at least 500,000 us.
    while (from + 1 < newest && frameTimesUs_[from + 1] <= now - kWindowUs / 2 &&
           static_cast<double>(frameTimesUs_[from + 1] - frameTimesUs_[from]) < meanGapUs / 4) {
        ++from;
    }
    return static_cast<double>(newest - from) * 1'000'000.0 / static_cast<double>(now - frameTimesUs_[from]);
}

void LocalCameraStreamFpsCalculator::reset() { frameTimesUs_.clear(); }

// fps_ reads options_.now after options was moved from, which works because options_ is declared
// before fps_ and is therefore already built.
LocalCameraStreamIsolateHandler::LocalCameraStreamIsolateHandler(
    LocalCameraUiSendPort uiSendPort, LocalCameraStreamIsolateOptions options,
    std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline)
    : uiSendPort_(std::move(uiSendPort)),
      options_(std::move(options)),
      lifeline_(std::move(lifeline)),
      fps_(options_.now) {}

// Runs on the worker thread, called from wait, so the plain members it changes need no lock.
void LocalCameraStreamIsolateHandler::handle(const LocalCameraStreamIsolateMessage& message) {
    switch (message.type) {
        case LocalCameraStreamIsolateMessageType::start:
            // A start makes the handler forget the previous stream's rate, probe result and
            // pending requests. It leaves stopRequested_ alone, so a stop read in the same batch
            // still ends the loop.
            if (const auto* p = message.payloadAs<LocalCameraStreamStartPayload>()) {
                request_ = p->toRequest();
                fps_.reset();
                fatalError_ = false;
                dmaProbed_ = false;
                dmaSupported_ = false;
                pendingRegularFrames_ = 0;
            }
            break;
        case LocalCameraStreamIsolateMessageType::stop:
            stopRequested_ = true;
            break;
        case LocalCameraStreamIsolateMessageType::requestRegularFrame:
            ++pendingRegularFrames_;
            break;
        default:
            break;
    }
}

const ZantriCameraFrameLibrary& LocalCameraStreamIsolateHandler::library() const {
    return options_.library != nullptr ? *options_.library : ZantriCameraFrameLibrary::shared();
}

// The owner may have given up on this worker (and released the camera) while it was blocked.
void LocalCameraStreamIsolateHandler::ensureMayGrab() const {
    if (lifeline_ && lifeline_->terminated.load()) throw Terminated{};
}

// Messages are read only after the full sleep and nothing cuts it short, so the wait lengths bound
// how late a stop or a start is noticed between turns.
void LocalCameraStreamIsolateHandler::wait(LocalCameraWorkerInbox& inbox, int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    for (const LocalCameraStreamIsolateMessage& m : inbox.takeAll()) handle(m);
}

// Ends in two ways: a stop or a failed turn leads to the stopped message at the bottom, while
// termination seen at the top of a turn returns without sending it.
void LocalCameraStreamIsolateHandler::runLoop(LocalCameraWorkerInbox& inbox) {
    while (!stopRequested_) {
        if (lifeline_ && lifeline_->terminated.load()) return;
        // No start has been handled yet, and the capture methods dereference request_, so the loop
        // idles until wait delivers one.
        if (!request_) {
            wait(inbox, loopPolicy_.idleWaitMs());
            continue;
        }
        // Cleared before each turn, since only the turns that find nothing to post set it, and it
        // picks the wait that follows.
        lastTurnHadNoFrame_ = false;
        if (processOneFrame()) {
            wait(inbox, lastTurnHadNoFrame_ ? loopPolicy_.noFrameWaitMs() : loopPolicy_.frameWaitMs());
        } else {
            stopRequested_ = true;
        }
    }
    send(LocalCameraStreamIsolateMessage::stopped());
}

// Needs a request to be set, which runLoop checks. The order matters: the limit on frames in
// transit comes first, then regular frames asked for explicitly, then DMA, and regular capture as
// the fallback.
bool LocalCameraStreamIsolateHandler::processOneFrame() {
    try {
        // The camera's newer frames are worth more than a queue of old ones: the SDK drops what it
        // holds while the UI thread catches up.
        if (uiSendPort_.framesInTransit() >= loopPolicy_.maxFramesInTransit()) {
            // Holding back is not a failure: the turn answers true, and the flag selects the
            // no-frame wait before the next try.
            lastTurnHadNoFrame_ = true;
            return true;
        }
        if (pendingRegularFrames_ > 0) return grabRegularFrame(true);
        if (request_->preferDmaBuffer) {
            if (dmaPolicy_.shouldProbe(true, dmaProbed_)) probeDma();
            if (dmaPolicy_.shouldTakeDmaFrames(true, dmaSupported_)) {
                // The SDK's buffers stay in its queue while the UI side holds its share; the
                // loop waits for one to come back instead of draining the queue.
                if (options_.dmaFramesOut && options_.dmaFramesOut->load() >= loopPolicy_.maxDmaFramesOut()) {
                    lastTurnHadNoFrame_ = true;
                    return true;
                }
                return grabDmaFrame();
            }
        }
        return grabRegularFrame(false);
    } catch (const Terminated&) {
        // Terminated does not derive from std::exception, so it needs its own handler; it ends the
        // loop without an error in the log.
        return false;
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Unexpected isolate error: ") + errorText(e), kStreamIsolateTag);
        return false;
    }
}

// Takes one real buffer to learn whether DMA works and hands it straight back, so the probe posts
// no frame to the UI side.
void LocalCameraStreamIsolateHandler::probeDma() {
    try {
        ensureMayGrab();
        const LocalCameraStreamRequest& r = *request_;
        const CameraImageDMAResult result = library().getCameraImageDMABuffer(
            static_cast<std::int32_t>(r.handleId), static_cast<std::int32_t>(r.format),
            static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height));
        if (dmaPolicy_.isDmaFrame(result.status, result.fd)) {
            dmaSupported_ = true;
            trace_.log(*result.fd, QStringLiteral("probe-acquired"), r, result.status);
            library().releaseDMABuffer(static_cast<std::int32_t>(r.handleId), *result.fd);
            trace_.log(*result.fd, QStringLiteral("probe-released"), r, result.status);
        }
    } catch (const Terminated&) {
        // Termination has to reach processOneFrame; the handler below covers only failures of the
        // probe itself, which are logged and do not end the stream.
        throw;
    } catch (const std::exception& e) {
        devLogWarning(QStringLiteral("DMA probe failed: ") + errorText(e), kStreamIsolateTag);
    }
    // Set after a failed probe as well, so the failure is remembered as a finished probe until the
    // next start clears it.
    dmaProbed_ = true;
}

bool LocalCameraStreamIsolateHandler::grabDmaFrame() {
    ensureMayGrab();
    const LocalCameraStreamRequest& r = *request_;
    const CameraImageDMAResult result = library().getCameraImageDMABuffer(
        static_cast<std::int32_t>(r.handleId), static_cast<std::int32_t>(r.format),
        static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height));
    if (dmaPolicy_.isDmaFrame(result.status, result.fd)) {
        const std::int64_t fd = *result.fd;
        const std::int64_t sequence = trace_.nextFrameSequence();
        trace_.log(fd, QStringLiteral("acquired"), r, 0, sequence);
        const double fps = fps_.calculate();
        trace_.log(fd, QStringLiteral("handoff-to-main-isolate"), r, 0, sequence);
        // Counted before it can come back: a closed port gives it back inside the send.
        if (options_.dmaFramesOut) options_.dmaFramesOut->fetch_add(1);
        send(LocalCameraStreamIsolateMessage::dmaFrame({fd, r.width, r.height, r.format, fps}));
        send(LocalCameraStreamIsolateMessage::frameStats(fps));
        return true;
    }
    // Status 0 without a usable descriptor is no SDK error code, so it is classed as unknown
    // before the policy is asked.
    const LocalCameraStreamErrorCode code = result.status == 0
                                                ? LocalCameraStreamErrorCode::unknown
                                                : localCameraStreamErrorCodeFromCode(result.status);
    if (errorPolicy_.isRecoverable(errorCodeValue(code))) {
        send(LocalCameraStreamIsolateMessage::frameStats(0));
        warnRecoverable("dma", code);
        return true;
    }
    fatalError_ = true;
    send(LocalCameraStreamIsolateMessage::error(result.status));
    return false;
}

// requested tells whether the frame answers a request. The pending count drops only after a
// successful send, so a turn with no frame or a recoverable error leaves the request open for the
// next turn.
bool LocalCameraStreamIsolateHandler::grabRegularFrame(bool requested) {
    ensureMayGrab();
    const LocalCameraStreamRequest& r = *request_;
    const std::optional<CameraImageBuffer> buffer = library().getCameraImageBuffer(
        static_cast<std::int32_t>(r.handleId), static_cast<std::int32_t>(r.format),
        static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height));
    if (!buffer) {
        lastTurnHadNoFrame_ = true;
        return !fatalError_;
    }
    // The size doubles as the error code: -2 here means occupied, not a length. The buffer is
    // freed on this path because it is never posted.
    if (buffer->size < 0) {
        const LocalCameraStreamErrorCode code = localCameraStreamErrorCodeFromCode(buffer->size);
        buffer->free();
        if (errorPolicy_.isRecoverable(errorCodeValue(code))) {
            send(LocalCameraStreamIsolateMessage::frameStats(0));
            warnRecoverable("regular", code);
            return true;
        }
        fatalError_ = true;
        send(LocalCameraStreamIsolateMessage::error(errorCodeValue(code)));
        return false;
    }
    // Marks who owns the buffer. The message carries only its address as a number, so until send
    // returns this side must free it, and afterwards the receiver must.
    bool handedOver = false;
    try {
        const double fps = fps_.calculate();
        send(LocalCameraStreamIsolateMessage::regularFrame(
            {static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(buffer->data)), buffer->size, r.width,
             r.height, r.format, fps}));
        handedOver = true;
        if (requested) --pendingRegularFrames_;
        send(LocalCameraStreamIsolateMessage::frameStats(fps));
        return true;
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Frame handoff failed: ") + errorText(e), kStreamIsolateTag);
        // Once sent, the buffer is the UI side's: freeing it here too would free it twice.
        if (!handedOver) buffer->free();
        return false;
    }
}

void LocalCameraStreamIsolateHandler::warnRecoverable(const char* kind,
                                                      LocalCameraStreamErrorCode code) const {
    const LocalCameraStreamRequest& r = *request_;
    devLogWarning(
        QStringLiteral("Recoverable %1 capture error, retrying next frame").arg(QLatin1String(kind)),
        kStreamIsolateTag,
        LogData{{QStringLiteral("errorCode"), QVariant::fromValue<qlonglong>(errorCodeValue(code))},
                {QStringLiteral("errorName"), memberName(code)},
                {QStringLiteral("handleId"), QVariant::fromValue<qlonglong>(r.handleId)},
                {QStringLiteral("cameraId"), QVariant::fromValue<qlonglong>(r.cameraId)},
                {QStringLiteral("devicePath"), r.devicePath},
                {QStringLiteral("format"), QVariant::fromValue<qlonglong>(r.format)},
                {QStringLiteral("width"), QVariant::fromValue<qlonglong>(r.width)},
                {QStringLiteral("height"), QVariant::fromValue<qlonglong>(r.height)}});
}

// Runs on the new thread. The inbox is held by shared_ptr on both sides, so it outlives whichever
// side lets go first.
void localCameraStreamIsolateEntryPoint(const LocalCameraUiSendPort& uiSendPort,
                                        LocalCameraStreamIsolateOptions options,
                                        std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline) {
    auto inbox = std::make_shared<LocalCameraWorkerInbox>();
    uiSendPort.send(inbox);  // the very first item: our own port
    LocalCameraStreamIsolateHandler handler(uiSendPort, std::move(options), std::move(lifeline));
    try {
        // An exception that left the thread's function would terminate the process, so it is
        // logged here instead.
        handler.runLoop(*inbox);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Unexpected isolate error: ") + errorText(e), kStreamIsolateTag);
    }
}

}  // namespace zv
