#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QList>

#include "core/async/cancel_token.h"
#include "core/async/event_stream.h"
#include "features/firmware_management/domain/entities/firmware_update.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/firmware_management/domain/services/firmware_update_pauses.h"

namespace zv {

class FirmwareRepository;
class FirmwareUpdateFileResolver;
struct LocalCameraFormatEntity;

// The progress of one update, for one consumer. Nothing runs until the first next(); cancel()
// stops the update's reading of the flash progress (and its download, or its copy of a picked image)
// and ends the stream without further events. cancelDownload() ends only a download (or copy) under
// way: the update then fails with its "cancelled" error, and nothing of it is left behind; one that
// comes as the image became ready fails the update all the same, before the camera is touched. A
// flash that has begun is never cut.
class FirmwareUpdateStream {
public:
    using Producer =
        std::function<void(EventStream<FirmwareUpdateEvent>, std::shared_ptr<const CancelToken>)>;

    explicit FirmwareUpdateStream(Producer producer)
        : producer_(std::move(producer)), download_(std::make_shared<CancelToken>()) {}

    EventStream<FirmwareUpdateEvent>::NextAwaiter next() {
        if (auto start = std::exchange(producer_, {})) start(stream_, download_);
        return stream_.next();
    }
    void cancel() {
        producer_ = {};
        download_->cancel();
        stream_.cancel();
    }
    // Ends a consumer's wait from outside (the program's exit): its next() yields nothing at once,
    // and the update stops reading the flash.
    std::function<void()> interrupter() const {
        return [events = stream_]() mutable {
            events.close();
            events.cancel();
        };
    }
    // The token cancelDownload() uses, for a holder that hands the stream on.
    std::shared_ptr<CancelToken> downloadCancel() const { return download_; }
    void cancelDownload() { download_->cancel(); }

private:
    Producer producer_;
    EventStream<FirmwareUpdateEvent> stream_;
    std::shared_ptr<CancelToken> download_;  // shared with the download or copy it reaches
};

// The position of the smallest MJPG format, else of the smallest format; nothing without formats.
std::optional<int> findLowestResolutionFormat(const QList<LocalCameraFormatEntity>& formats);

// A flash that reports nothing for the step limit ends the update with
// FirmwareFlashTimeoutFailure.
class UpdateUvcFirmwareUseCase {
public:
    // Borrows the repository and the file resolver: both live for the run, longer than any update.
    UpdateUvcFirmwareUseCase(FirmwareRepository& repository, const FirmwareUpdateFileResolver& files,
                             FirmwareFlashStepLimit stepLimit = {})
        : repository_(repository), files_(files), stepLimit_(stepLimit) {}
    FirmwareUpdateStream operator()(const FirmwareUpdateRequest& request) const;

private:
    FirmwareRepository& repository_;
    const FirmwareUpdateFileResolver& files_;
    FirmwareFlashStepLimit stepLimit_;
};

class UpdateSensorFirmwareUseCase {
public:
    UpdateSensorFirmwareUseCase(FirmwareRepository& repository, const FirmwareUpdateFileResolver& files,
                                FirmwareUpdatePauses pauses = {}, FirmwareFlashStepLimit stepLimit = {})
        : repository_(repository), files_(files), pauses_(pauses), stepLimit_(stepLimit) {}
    FirmwareUpdateStream operator()(const FirmwareUpdateRequest& request) const;

private:
    FirmwareRepository& repository_;
    const FirmwareUpdateFileResolver& files_;
    FirmwareUpdatePauses pauses_;
    FirmwareFlashStepLimit stepLimit_;
};

}  // namespace zv
