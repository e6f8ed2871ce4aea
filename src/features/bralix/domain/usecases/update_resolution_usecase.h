#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_stream_format.h"

namespace zv {

class BralixEntity;
class BralixRepository;

// Changes the resolution, keeping the current frame rate where the new size offers it.
class UpdateResolutionUseCase {
public:
    explicit UpdateResolutionUseCase(BralixRepository& repository);

    // resolutionKey: "1280x720". The format now set on the camera.
    QCoro::Task<BralixStreamFormat> operator()(QList<BralixStreamFormat> streamFormats, BralixEntity device,
                                               std::optional<int> currentFramerate,
                                               QString resolutionKey) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
