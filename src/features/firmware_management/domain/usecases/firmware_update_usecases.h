#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QList>

#include "core/async/event_stream.h"
#include "features/firmware_management/domain/entities/firmware_update.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/firmware_management/domain/services/firmware_update_pauses.h"

namespace zv {

class FirmwareRepository;
class FirmwareUpdateFileResolver;
struct LocalCameraFormatEntity;

// The progress of one update, for one consumer. Nothing runs until the first next(); cancel()
// stops the update's reading of the flash progress and ends the stream without further events.
class FirmwareUpdateStream {
public:
    using Producer = std::function<void(EventStream<FirmwareUpdateEvent>)>;

    explicit FirmwareUpdateStream(Producer producer) : producer_(std::move(producer)) {}

    EventStream<FirmwareUpdateEvent>::NextAwaiter next() {
        if (auto start = std::exchange(producer_, {})) start(stream_);
        return stream_.next();
    }
    void cancel() {
        producer_ = {};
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

private:
    Producer producer_;
    EventStream<FirmwareUpdateEvent> stream_;
};

// The position of the smallest MJPG format, else of the smallest format; nothing without formats.
std::optional<int> findLowestResolutionFormat(const QList<LocalCameraFormatEntity>& formats);

// A flash that reports nothing for the step limit ends the update with
// FirmwareFlashTimeoutFailure.
class UpdateUvcFirmwareUseCase {
public:
    UpdateUvcFirmwareUseCase(std::shared_ptr<FirmwareRepository> repository,
                             std::shared_ptr<const FirmwareUpdateFileResolver> files,
                             FirmwareFlashStepLimit stepLimit = {})
        : repository_(std::move(repository)), files_(std::move(files)), stepLimit_(stepLimit) {}
    FirmwareUpdateStream operator()(FirmwareUpdateRequest request) const;

private:
    std::shared_ptr<FirmwareRepository> repository_;
    std::shared_ptr<const FirmwareUpdateFileResolver> files_;
    FirmwareFlashStepLimit stepLimit_;
};

class UpdateSensorFirmwareUseCase {
public:
    UpdateSensorFirmwareUseCase(std::shared_ptr<FirmwareRepository> repository,
                                std::shared_ptr<const FirmwareUpdateFileResolver> files,
                                FirmwareUpdatePauses pauses = {}, FirmwareFlashStepLimit stepLimit = {})
        : repository_(std::move(repository)),
          files_(std::move(files)),
          pauses_(pauses),
          stepLimit_(stepLimit) {}
    FirmwareUpdateStream operator()(FirmwareUpdateRequest request) const;

private:
    std::shared_ptr<FirmwareRepository> repository_;
    std::shared_ptr<const FirmwareUpdateFileResolver> files_;
    FirmwareUpdatePauses pauses_;
    FirmwareFlashStepLimit stepLimit_;
};

}  // namespace zv
