/*
 * Looks up a format for the wanted rate in the caller's list and, if there is one, sends it to the
 * camera. Both validation failures are thrown before any request, so the camera's settings stay as
 * they were.
 */
#include "features/bralix/domain/usecases/update_framerate_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/usecases/bralix_format_selector.h"

namespace zv {

UpdateFramerateUseCase::UpdateFramerateUseCase(BralixRepository& repository) : repository_(repository) {}

QCoro::Task<BralixStreamFormat> UpdateFramerateUseCase::operator()(QList<BralixStreamFormat> streamFormats,
                                                                   BralixEntity device,
                                                                   BralixStreamFormat currentFormat,
                                                                   int framerate) const {
    BralixRepository* const repository = &repository_;
    if (streamFormats.isEmpty()) throw BralixValidationException(QStringLiteral("No formats available"));
    // Only the rate changes: from 1280x720 at 30, a request for 60 searches with 60, 720 and 1280,
    // height before width.
    const std::optional<BralixStreamFormat> found = BralixFormatSelector::findExactFormat(
        streamFormats, framerate, currentFormat.height, currentFormat.width);
    if (!found) {
        throw BralixValidationException(QStringLiteral("No format found for framerate ") +
                                        QString::number(framerate) + QStringLiteral(" at ") +
                                        currentFormat.resolutionString());
    }
    // The matched entry is sent whole, so its format value comes from the list and not from
    // currentFormat. The reference stays valid over the wait because found lives in the coroutine
    // frame.
    const BralixStreamFormat& format = *found;
    auto update = repository->updateStreamFormat(device.ip(), device.port(), format.format, format.framerate,
                                                 format.height, format.width);
    co_await std::move(update);
    co_return format;
}

}  // namespace zv
