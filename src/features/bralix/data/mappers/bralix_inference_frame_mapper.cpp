/*
 * Copies a received inference frame into the application's frame type, looping over detections,
 * classifications and landmark sets. Nothing is checked or filtered, and an empty list stays
 * empty.
 */
#include "features/bralix/data/mappers/bralix_inference_frame_mapper.h"

namespace zv {

BralixInferenceFrame BralixInferenceFrameMapper::toEntity(const BralixInferenceFrameDto& dto) {
    BralixInferenceFrame frame;
    frame.type = dto.type;
    frame.schemaVersion = dto.schemaVersion;
    frame.frameId = dto.frameId;
    frame.timestampUs = dto.timestampUs;
    frame.stream = {dto.stream.width, dto.stream.height};
    for (const BralixDetectionDto& d : dto.detections) {
        // The braces fill the record by position, so the order here must match what the entity
        // type expects.
        frame.detections.append({d.classId, d.label, d.confidence, {d.bbox.x, d.bbox.y, d.bbox.w, d.bbox.h}});
    }
    for (const BralixClassificationResultDto& c : dto.classifications) {
        frame.classifications.append({c.classId, c.label, c.confidence});
    }
    for (const BralixLandmarkSetDto& s : dto.landmarkSets) {
        // Starts without points; they are added before the set is appended to the frame.
        BralixLandmarkSet set{s.label, s.score, {}};
        for (const BralixLandmarkDto& p : s.landmarks) set.landmarks.append({p.x, p.y, p.z});
        frame.landmarkSets.append(set);
    }
    return frame;
}

}  // namespace zv
