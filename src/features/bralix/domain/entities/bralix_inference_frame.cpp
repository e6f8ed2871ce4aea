/*
 * Tallies a frame's detections into one entry per class id and exact label, then sorts the entries
 * into a repeatable order.
 */
#include "features/bralix/domain/entities/bralix_inference_frame.h"

#include <algorithm>

namespace zv {

QList<BralixDetectionClassCount> BralixInferenceFrame::classCounts() const {
    QList<BralixDetectionClassCount> counts;
    for (const BralixDetection& d : detections) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const BralixDetectionClassCount& c) {
            return c.classId == d.classId && c.label == d.label;
        });
        if (it == counts.end()) {
            counts.append({d.classId, d.label, 1});
        } else {
            ++it->count;
        }
    }
    // The sort is stable, so entries that tie on both keys, such as "Car" and "car" with class id
    // 2, stay in the order their first detections came.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const BralixDetectionClassCount& a, const BralixDetectionClassCount& b) {
                         const int byLabel = a.label.trimmed().toLower().compare(b.label.trimmed().toLower());
                         if (byLabel != 0) return byLabel < 0;
                         return a.classId < b.classId;
                     });
    return counts;
}

}  // namespace zv
