/*
 * Turns a size key into a format from the caller's list and sends that to the camera. An empty
 * list, an unreadable key and a size without a match each throw a validation error before any
 * request goes out.
 */
#include "features/bralix/domain/usecases/update_resolution_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/usecases/bralix_format_selector.h"

namespace zv {

UpdateResolutionUseCase::UpdateResolutionUseCase(BralixRepository& repository) : repository_(repository) {}

QCoro::Task<BralixStreamFormat> UpdateResolutionUseCase::operator()(QList<BralixStreamFormat> streamFormats,
                                                                    BralixEntity device,
                                                                    std::optional<int> currentFramerate,
                                                                    QString resolutionKey) const {
    BralixRepository* const repository = &repository_;
    if (streamFormats.isEmpty()) throw BralixValidationException(QStringLiteral("No formats available"));
    const std::optional<BralixResolution> size = BralixFormatSelector::parseResolution(resolutionKey);
    if (!size) throw BralixValidationException(QStringLiteral("Invalid resolution format"));
    // The current rate is passed on as an optional, so a caller without one can still change the
    // size. The size goes in as height, then rate, then width, unlike the key, which puts width
    // first.
    const std::optional<BralixStreamFormat> selected = BralixFormatSelector::selectFormatForResolution(
        streamFormats, size->height, currentFramerate, size->width);
    if (!selected) {
        throw BralixValidationException(QStringLiteral("No format found for resolution ") + resolutionKey);
    }
    // What is sent and returned is the selected entry, so its frame rate can differ from
    // currentFramerate; callers should take the rate from the result.
    const BralixStreamFormat& format = *selected;
    auto update = repository->updateStreamFormat(device.ip(), device.port(), format.format, format.framerate,
                                                 format.height, format.width);
    co_await std::move(update);
    co_return format;
}

}  // namespace zv
