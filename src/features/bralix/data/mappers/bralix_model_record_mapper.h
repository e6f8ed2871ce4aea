#pragma once

#include <QString>

#include "features/bralix/data/models/bralix_model_record_dto.h"
#include "features/bralix/domain/entities/bralix_model_record.h"

namespace zv {

struct BralixModelRecordMapper {
    // Trimmed and lower-cased: "demo" and "uploaded" are theirs, anything else is other.
    static BralixModelSource sourceOf(const QString& text);
    static BralixModelRecord toEntity(const BralixModelRecordDto& dto);
};

}  // namespace zv
