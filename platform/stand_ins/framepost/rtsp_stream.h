#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zv::framepost {

// How long a stream may take for each step before it gives up.
struct RtspLimits {
    // From the start until the decoder is ready (connection, DESCRIBE/SETUP/PLAY, first pictures).
    int openTimeoutMs = 10000;
    // Between two packets while playing: a camera that stalls longer ends the stream.
    int readTimeoutMs = 5000;
    // How long a stop waits for the worker before leaving it behind.
    int stopJoinMs = 3000;
};

// Figures of one stream, for benchmarks and tests.
struct RtspStreamStats {
    std::int64_t framesDecoded = 0;
    std::int64_t framesShown = 0;
    // CPU time of the worker thread (reading, decoding and scaling) since the stream opened.
    double cpuSeconds = 0;
    // Time between the first and the last decoded picture.
    double playSeconds = 0;
};

// Plays one RTSP address on a worker thread of its own: FFmpeg's RTSP demuxer over TCP, decoded
// and scaled to RGBA at the size the sink picks (the asked size at most), each picture handed to the sink.
// The decoding lives in libframepost_rtsp.so, which the first stream's worker loads.
class RtspStream {
public:
    // Fills width x height x 4 RGBA bytes (the size the sink picks); false drops the picture.
    using Fill = std::function<bool(std::uint8_t* rgba, int width, int height)>;
    // Runs on the worker for each decoded picture; width x height is the stream's asked size.
    using Sink = std::function<void(int width, int height, const Fill& fill)>;
    // Runs once, on the worker: no code once the stream plays, else an error code and message.
    using Opened = std::function<void(std::optional<std::string> errorCode, const std::string& message)>;

    // Why an address is refused before anything is opened, or nothing when it may be played. Only
    // "rtsp://" addresses reach FFmpeg: the address comes from a camera.
    static std::optional<std::string> refusal(const std::string& uri);

    RtspStream(std::string uri, int width, int height, RtspLimits limits, Sink sink, Opened opened);
    // Stops (bounded).
    ~RtspStream();
    RtspStream(const RtspStream&) = delete;
    RtspStream& operator=(const RtspStream&) = delete;

    // Interrupts FFmpeg and joins the worker within the stop limit; a worker that does not end in
    // time is left to end by itself (it owns everything it touches). True when it was joined.
    bool stop();

    RtspStreamStats stats() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    bool stopped_ = false;
};

}  // namespace zv::framepost
