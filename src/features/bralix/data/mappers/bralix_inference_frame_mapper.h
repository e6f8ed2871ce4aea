#pragma once

#include "features/bralix/data/dto/bralix_inference_frame_dto.h"
#include "features/bralix/domain/entities/bralix_inference_frame.h"

namespace zv {

// Wire records to the application's records, field by field, lists in their order.
struct BralixInferenceFrameMapper {
    static BralixInferenceFrame toEntity(const BralixInferenceFrameDto& dto);
};

}  // namespace zv
