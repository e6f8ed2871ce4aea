// The data of one "inference" event: a frame as JSON text, read into the wire record and mapped to
// the application's frame. Anything that is no frame must end in FormatException naming the
// field; any other exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "core/errors/app_errors.h"
#include "features/bralix/data/dto/bralix_inference_frame_dto.h"
#include "features/bralix/data/mappers/bralix_inference_frame_mapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const zv::BralixInferenceFrameDto dto = zv::BralixInferenceFrameDto::fromJsonString(text);
        const zv::BralixInferenceFrame frame = zv::BralixInferenceFrameMapper::toEntity(dto);
        // Every detection read is kept, in order.
        if (frame.detections.size() != dto.detections.size()) __builtin_trap();
    } catch (const zv::FormatException&) {
    }
    return 0;
}
