/*
 * Runs one stream's life around a worker thread: the constructor fills the shared state and starts
 * the worker, which loads the decoder library, hands the state to its entry point and marks the
 * end under the mutex. Stopping raises an atomic flag that the decoder polls, then waits a limited
 * time for that mark. Owner and worker both hold the state through a shared_ptr, so a worker left
 * behind keeps valid memory.
 */
#include "rtsp_stream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <pthread.h>
#include <string_view>

#include "embedder/sibling_library.h"
#include "rtsp_shared.h"

namespace zv::framepost {

namespace {

// Never closed: a worker left to end by itself still runs its code.
zv::embedder::SiblingLibrary& decoderLibrary() {
    static auto* library = new zv::embedder::SiblingLibrary(kRtspDecoderLibrary);
    return *library;
}

void run(const std::shared_ptr<RtspStream::Shared>& shared) {
    pthread_setname_np(pthread_self(), "framepost-rtsp");
    RtspStream::Shared& s = *shared;
    // One line per session in the developer log (stderr): a play should open one.
    std::fprintf(stderr, "framepost: RTSP session %s opening\n", s.uri.c_str());
    // Loaded here rather than on the caller's (UI) thread: the first open maps all of FFmpeg.
    std::string error;
    if (auto play = reinterpret_cast<RtspPlayFunction>(decoderLibrary().symbol(kRtspPlaySymbol, &error))) {
        play(s);
    } else {
        std::fprintf(stderr, "framepost: RTSP session %s not opened: %s\n", s.uri.c_str(), error.c_str());
        s.opened("RTSP_OPEN_FAILED", "The RTSP player could not be loaded: " + error);
    }
    // Set only after the decoder has returned, so a join that follows a seen flag waits just for
    // the thread's last steps.
    std::lock_guard lock(s.mutex);
    s.finished = true;
    s.finishedChanged.notify_all();
}

}  // namespace

std::optional<std::string> RtspStream::refusal(const std::string& uri) {
    static constexpr std::string_view kScheme = "rtsp://";
    const bool isRtsp = uri.size() > kScheme.size() &&
                        std::equal(kScheme.begin(), kScheme.end(), uri.begin(), [](char a, char b) {
                            return a == std::tolower(static_cast<unsigned char>(b));
                        });
    if (!isRtsp) return "Only rtsp:// addresses can be played";
    // Control characters would end up in the RTSP requests' lines.
    for (const char c : uri) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "The address holds a control character";
    }
    return std::nullopt;
}

RtspStream::RtspStream(std::string uri, int width, int height, RtspLimits limits, Sink sink, Opened opened)
    : shared_(std::make_shared<Shared>()) {
    shared_->uri = std::move(uri);
    shared_->width = width;
    shared_->height = height;
    shared_->limits = limits;
    shared_->sink = std::move(sink);
    shared_->opened = std::move(opened);
    // Must come last: the worker reads these fields without a lock. The lambda holds its own
    // shared_ptr, not this.
    worker_ = std::thread([shared = shared_] { run(shared); });
}

RtspStream::~RtspStream() { stop(); }

bool RtspStream::stop() {
    // Keeps the destructor from joining or detaching a second time after an explicit stop.
    if (stopped_) return true;
    stopped_ = true;
    shared_->stopRequested.store(true);
    bool finished = false;
    {
        std::unique_lock lock(shared_->mutex);
        finished =
            shared_->finishedChanged.wait_for(lock, std::chrono::milliseconds(shared_->limits.stopJoinMs),
                                              [this] { return shared_->finished; });
    }
    if (finished) {
        worker_.join();
        return true;
    }
    std::fprintf(stderr,
                 "framepost: the RTSP worker of %s did not end within %d ms; it is left to end by itself\n",
                 shared_->uri.c_str(), shared_->limits.stopJoinMs);
    // Destroying a std::thread that is still joinable would terminate the process.
    worker_.detach();
    return false;
}

RtspStreamStats RtspStream::stats() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->stats;
}

}  // namespace zv::framepost
