#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "features/local_camera/domain/entities/streaming/local_camera_frame_packet.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

class LocalCameraStreamEvent {
public:
    explicit LocalCameraStreamEvent(LocalCameraStreamKey key) : key_(std::move(key)) {}
    virtual ~LocalCameraStreamEvent() = default;
    const LocalCameraStreamKey& key() const { return key_; }

    bool operator==(const LocalCameraStreamEvent& o) const { return typeid(*this) == typeid(o) && equals(o); }
    bool operator!=(const LocalCameraStreamEvent& o) const { return !(*this == o); }

protected:
    virtual bool equals(const LocalCameraStreamEvent& o) const { return key_ == o.key_; }

private:
    LocalCameraStreamKey key_;
};

// The worker is running and has its start payload.
class LocalCameraStreamStartedEvent : public LocalCameraStreamEvent {
public:
    using LocalCameraStreamEvent::LocalCameraStreamEvent;
};

class LocalCameraStreamFrameEvent : public LocalCameraStreamEvent {
public:
    LocalCameraStreamFrameEvent(LocalCameraStreamKey key,
                                std::shared_ptr<const LocalCameraFramePacket> packet)
        : LocalCameraStreamEvent(std::move(key)), packet_(std::move(packet)) {}
    const LocalCameraFramePacket& packet() const { return *packet_; }
    std::shared_ptr<const LocalCameraFramePacket> sharedPacket() const { return packet_; }

protected:
    bool equals(const LocalCameraStreamEvent& o) const override {
        return LocalCameraStreamEvent::equals(o) &&
               *packet_ == *static_cast<const LocalCameraStreamFrameEvent&>(o).packet_;
    }

private:
    // shared: every sink's pass over the frame holds the one packet until it is done
    std::shared_ptr<const LocalCameraFramePacket> packet_;
};

// A fatal grab code from the worker, or -999 when a fatal sink failed.
class LocalCameraStreamErrorEvent : public LocalCameraStreamEvent {
public:
    LocalCameraStreamErrorEvent(LocalCameraStreamKey key, std::int64_t errorCode)
        : LocalCameraStreamEvent(std::move(key)), errorCode_(errorCode) {}
    std::int64_t errorCode() const { return errorCode_; }

protected:
    bool equals(const LocalCameraStreamEvent& o) const override {
        return LocalCameraStreamEvent::equals(o) &&
               errorCode_ == static_cast<const LocalCameraStreamErrorEvent&>(o).errorCode_;
    }

private:
    std::int64_t errorCode_;
};

// The stream ended, after a stop or because the worker ended by itself.
class LocalCameraStreamStoppedEvent : public LocalCameraStreamEvent {
public:
    using LocalCameraStreamEvent::LocalCameraStreamEvent;
};

}  // namespace zv
