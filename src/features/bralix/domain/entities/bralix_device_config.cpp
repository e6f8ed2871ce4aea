/*
 * Chooses the format and codec to begin with, preferring what the camera is already streaming and
 * otherwise falling back on its list order.
 */
#include "features/bralix/domain/entities/bralix_device_config.h"

namespace zv {

std::optional<BralixStreamFormat> BralixDeviceConfig::getInitialStreamFormat() const {
    if (streamFormats.isEmpty()) return std::nullopt;
    const BralixStreamStatus& s = streamStatus;
    // All three values must be known to compare. A stream running at 30 frames when only 25 is
    // listed also ends at the first entry.
    if (s.running && s.width && s.height && s.framerate) {
        for (const BralixStreamFormat& f : streamFormats) {
            if (f.width == *s.width && f.height == *s.height && f.framerate == *s.framerate) return f;
        }
    }
    return streamFormats.first();
}

std::optional<BralixCodec> BralixDeviceConfig::getInitialCodec() const {
    if (codecs.isEmpty()) return std::nullopt;
    if (streamStatus.running && streamStatus.codec) {
        for (const BralixCodec& c : codecs) {
            if (c.name == *streamStatus.codec) return c;
        }
    }
    return codecs.first();
}

}  // namespace zv
