#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// Ownership of one SDK-allocated frame buffer: ends exactly once, by consume or by release.
// A lease dropped while still owning its buffer gives it back, so nothing leaks.
class LocalCameraNativeBufferLease {
public:
    using Release = std::function<void(std::int64_t address, std::int64_t size)>;

    LocalCameraNativeBufferLease(std::int64_t address, std::int64_t size, Release release)
        : address_(address), size_(size), release_(std::move(release)) {}
    ~LocalCameraNativeBufferLease() {
        try {
            releaseIfUnconsumed();
        } catch (...) {
        }
    }
    LocalCameraNativeBufferLease(const LocalCameraNativeBufferLease&) = delete;
    LocalCameraNativeBufferLease& operator=(const LocalCameraNativeBufferLease&) = delete;

    std::int64_t address() const { return address_; }
    std::int64_t size() const { return size_; }
    bool consumed() const { return consumed_; }

    // The reader may look at the memory only during the call; the lease keeps it.
    template <class Reader>
    auto borrowAddress(Reader&& reader) const {
        check();
        return reader(address_, size_);
    }

    // Hands the buffer to the taker, who must free it. A throwing taker leaves the lease owning it.
    template <class Taker>
    void consumeAddress(Taker&& taker) {
        check();
        taker(address_, size_);
        consumed_ = true;
    }

    void releaseIfUnconsumed() {
        if (consumed_) return;
        consumed_ = true;
        if (release_) release_(address_, size_);
    }

private:
    void check() const {
        if (consumed_) throw StateError(QStringLiteral("Native buffer lease has already been consumed."));
    }

    std::int64_t address_;
    std::int64_t size_;
    Release release_;
    bool consumed_ = false;
};

// Ownership of one DMA-buf descriptor: ends exactly once, by consume or by release.
class LocalCameraDmaFdLease {
public:
    using Release = std::function<void(std::int64_t dmaFd)>;

    LocalCameraDmaFdLease(std::int64_t dmaFd, Release release)
        : dmaFd_(dmaFd), release_(std::move(release)) {}
    ~LocalCameraDmaFdLease() {
        try {
            releaseIfUnconsumed();
        } catch (...) {
        }
    }
    LocalCameraDmaFdLease(const LocalCameraDmaFdLease&) = delete;
    LocalCameraDmaFdLease& operator=(const LocalCameraDmaFdLease&) = delete;

    std::int64_t dmaFd() const { return dmaFd_; }
    bool consumed() const { return consumed_; }

    // The reader may use the descriptor only during the call; the lease keeps it.
    template <class Reader>
    auto borrowFd(Reader&& reader) const {
        check();
        return reader(dmaFd_);
    }

    std::int64_t consumeFd() {
        check();
        consumed_ = true;
        return dmaFd_;
    }

    template <class Taker>
    void consumeFdWith(Taker&& taker) {
        check();
        taker(dmaFd_);
        consumed_ = true;
    }

    void releaseIfUnconsumed() {
        if (consumed_) return;
        consumed_ = true;
        if (release_) release_(dmaFd_);
    }

private:
    void check() const {
        if (consumed_) throw StateError(QStringLiteral("DMA fd lease has already been consumed."));
    }

    std::int64_t dmaFd_;
    Release release_;
    bool consumed_ = false;
};

// What a frame sink receives.
class LocalCameraFramePacket {
public:
    LocalCameraFramePacket(LocalCameraStreamKey key, std::int64_t width, std::int64_t height,
                           std::int64_t format, double fps)
        : key_(std::move(key)), width_(width), height_(height), format_(format), fps_(fps) {}
    virtual ~LocalCameraFramePacket() = default;

    const LocalCameraStreamKey& key() const { return key_; }
    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    std::int64_t format() const { return format_; }
    double fps() const { return fps_; }

    bool operator==(const LocalCameraFramePacket& o) const { return typeid(*this) == typeid(o) && equals(o); }
    bool operator!=(const LocalCameraFramePacket& o) const { return !(*this == o); }

protected:
    virtual bool equals(const LocalCameraFramePacket& o) const {
        return key_ == o.key_ && width_ == o.width_ && height_ == o.height_ && format_ == o.format_ &&
               fps_ == o.fps_;
    }

private:
    LocalCameraStreamKey key_;
    std::int64_t width_;
    std::int64_t height_;
    std::int64_t format_;
    double fps_;
};

// A frame in CPU-readable native memory.
class LocalCameraRegularFramePacket : public LocalCameraFramePacket {
public:
    LocalCameraRegularFramePacket(LocalCameraStreamKey key, std::int64_t width, std::int64_t height,
                                  std::int64_t format, double fps,
                                  std::shared_ptr<LocalCameraNativeBufferLease> bufferLease)
        : LocalCameraFramePacket(std::move(key), width, height, format, fps),
          bufferLease_(std::move(bufferLease)) {}

    LocalCameraNativeBufferLease& bufferLease() const { return *bufferLease_; }

protected:
    bool equals(const LocalCameraFramePacket& o) const override {
        return LocalCameraFramePacket::equals(o) &&
               bufferLease_ == static_cast<const LocalCameraRegularFramePacket&>(o).bufferLease_;
    }

private:
    // shared: copies of the packet hand the one buffer back once
    std::shared_ptr<LocalCameraNativeBufferLease> bufferLease_;
};

// A frame in a DMA-buf.
class LocalCameraDmaFramePacket : public LocalCameraFramePacket {
public:
    LocalCameraDmaFramePacket(LocalCameraStreamKey key, std::int64_t width, std::int64_t height,
                              std::int64_t format, double fps, std::shared_ptr<LocalCameraDmaFdLease> fdLease)
        : LocalCameraFramePacket(std::move(key), width, height, format, fps), fdLease_(std::move(fdLease)) {}

    LocalCameraDmaFdLease& fdLease() const { return *fdLease_; }
    void releaseIfUnconsumed() const { fdLease_->releaseIfUnconsumed(); }

protected:
    bool equals(const LocalCameraFramePacket& o) const override {
        return LocalCameraFramePacket::equals(o) &&
               fdLease_ == static_cast<const LocalCameraDmaFramePacket&>(o).fdLease_;
    }

private:
    // shared: copies of the packet hand the one descriptor back once
    std::shared_ptr<LocalCameraDmaFdLease> fdLease_;
};

// A frame-rate report without pixels (fps 0 after a recoverable grab error).
class LocalCameraFrameStatsPacket : public LocalCameraFramePacket {
public:
    LocalCameraFrameStatsPacket(LocalCameraStreamKey key, double fps)
        : LocalCameraFramePacket(std::move(key), 0, 0, 0, fps) {}
};

}  // namespace zv
