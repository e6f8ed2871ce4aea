/*
 * Builds the application's model record from the wire record, passing the fields on as they are
 * except for the source text, which becomes an enum value.
 */
#include "features/bralix/data/mappers/bralix_model_record_mapper.h"

namespace zv {

BralixModelSource BralixModelRecordMapper::sourceOf(const QString& text) {
    // " Demo " becomes "demo"; empty text ends as other.
    const QString s = text.trimmed().toLower();
    if (s == QLatin1String("demo")) return BralixModelSource::demo;
    if (s == QLatin1String("uploaded")) return BralixModelSource::uploaded;
    return BralixModelSource::other;
}

BralixModelRecord BralixModelRecordMapper::toEntity(const BralixModelRecordDto& d) {
    // Designated initializers must follow the declaration order of BralixModelRecord, so a new
    // field goes in at its matching place.
    return {.id = d.id,
            .name = d.name,
            .type = d.type,
            .source = sourceOf(d.source),
            .status = d.status,
            .supportLevel = d.supportLevel,
            .canLoad = d.canLoad,
            .loaded = d.loaded,
            .adapter = d.adapter,
            .pipelineSupported = d.pipelineSupported,
            .metadataSupported = d.metadataSupported,
            .metadataType = d.metadataType,
            .validationErrors = d.validationErrors};
}

}  // namespace zv
