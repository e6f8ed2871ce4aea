#pragma once

#include <QList>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_stream_format.h"

namespace zv {

class BralixEntity;
class BralixRepository;

// Changes the frame rate at the current resolution to one the camera offers there.
class UpdateFramerateUseCase {
public:
    explicit UpdateFramerateUseCase(BralixRepository& repository);

    // The format now set on the camera.
    QCoro::Task<BralixStreamFormat> operator()(QList<BralixStreamFormat> streamFormats, BralixEntity device,
                                               BralixStreamFormat currentFormat, int framerate) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
