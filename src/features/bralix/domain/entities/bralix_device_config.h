#pragma once

#include <optional>

#include <QList>

#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/bralix/domain/entities/bralix_stream_status.h"

namespace zv {

// What a camera told us when it was selected. The lists are empty and the stream status says
// stopped where the camera could not answer.
struct BralixDeviceConfig {
    BralixSystemStatus systemStatus{};
    QList<BralixStreamFormat> streamFormats{};
    QList<BralixCodec> codecs{};
    BralixStreamStatus streamStatus{};

    // The running stream's format when the camera lists it, else the first one.
    std::optional<BralixStreamFormat> getInitialStreamFormat() const;
    // The running stream's codec when the camera lists it, else the first one, whether it can be
    // started or not.
    std::optional<BralixCodec> getInitialCodec() const;

    friend bool operator==(const BralixDeviceConfig&, const BralixDeviceConfig&) = default;
};

}  // namespace zv
