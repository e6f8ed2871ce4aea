/*
 * Defines what travels between a capture worker and the UI side: a type tag plus a variant that
 * holds the matching payload. The factory functions pair the two, and a receiver switches on the
 * tag and then asks payloadAs for the data.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include <QString>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"

namespace zv {

// The numbers also index the name table in textForm, so they must stay contiguous from 0.
enum class LocalCameraStreamIsolateMessageType {
    start = 0,
    stop = 1,
    requestRegularFrame = 2,
    frameStats = 3,
    reserved = 4,  // never sent; neither side handles it
    regularFrame = 5,
    dmaFrame = 6,
    error = 7,
    stopped = 8,
};

// "LocalCameraStreamIsolateMessageType.start"
QString textForm(LocalCameraStreamIsolateMessageType type);

// A field-by-field copy of a request, so the worker shares nothing with the UI side.
struct LocalCameraStreamStartPayload {
    LocalCameraStreamKey key;
    std::int64_t slotIndex = -1;
    QString devicePath;
    std::int64_t cameraId = 0;
    std::int64_t handleId = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t format = 0;
    bool softwareRendering = false;
    bool preferDmaBuffer = false;

    static LocalCameraStreamStartPayload fromRequest(const LocalCameraStreamRequest& request);
    LocalCameraStreamRequest toRequest() const;
};

// Carries the buffer's address as an integer, and with it the duty to free the buffer. Width,
// height and format are those of the request, not values read from the buffer.
struct LocalCameraRegularFrameIsolatePayload {
    std::int64_t address = 0;
    std::int64_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t format = 0;
    double fps = 0;
};

// The descriptor counts as out at the UI side from just before it is sent until it is given back
// to the SDK.
struct LocalCameraDmaFrameIsolatePayload {
    std::int64_t dmaFd = -1;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t format = 0;
    double fps = 0;
};

// Follows each posted frame with the same rate, and is sent with 0 after a recoverable capture
// error.
struct LocalCameraFrameStatsIsolatePayload {
    double fps = 0;
};

using LocalCameraStreamIsolatePayload =
    std::variant<std::monostate, LocalCameraStreamStartPayload, LocalCameraRegularFrameIsolatePayload,
                 LocalCameraDmaFrameIsolatePayload, LocalCameraFrameStatsIsolatePayload, std::int64_t>;

// One message on a worker's channel, in either direction. Only plain numbers and text cross.
struct LocalCameraStreamIsolateMessage {
    LocalCameraStreamIsolateMessageType type = LocalCameraStreamIsolateMessageType::stop;
    LocalCameraStreamIsolatePayload payload;

    static LocalCameraStreamIsolateMessage start(const LocalCameraStreamStartPayload& p) {
        return {LocalCameraStreamIsolateMessageType::start, p};
    }
    static const LocalCameraStreamIsolateMessage& stop();
    static const LocalCameraStreamIsolateMessage& requestRegularFrame();
    static const LocalCameraStreamIsolateMessage& stopped();
    static LocalCameraStreamIsolateMessage frameStats(double fps) {
        return {LocalCameraStreamIsolateMessageType::frameStats, LocalCameraFrameStatsIsolatePayload{fps}};
    }
    static LocalCameraStreamIsolateMessage regularFrame(const LocalCameraRegularFrameIsolatePayload& p) {
        return {LocalCameraStreamIsolateMessageType::regularFrame, p};
    }
    static LocalCameraStreamIsolateMessage dmaFrame(const LocalCameraDmaFrameIsolatePayload& p) {
        return {LocalCameraStreamIsolateMessageType::dmaFrame, p};
    }
    // The code is stored as the variant's bare std::int64_t, the one payload without a struct of
    // its own.
    static LocalCameraStreamIsolateMessage error(std::int64_t code) {
        return {LocalCameraStreamIsolateMessageType::error, code};
    }

    // Gives null when another alternative is held; it looks at the variant, not at type. The
    // pointer refers into this message and is valid only as long as the message is.
    template <class T>
    const T* payloadAs() const {
        return std::get_if<T>(&payload);
    }
};

}  // namespace zv
