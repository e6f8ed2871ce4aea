// One profile record (what a profile file holds, an entry of the profile store and the camera's
// on-sensor text share it) read from any JSON object. A record that cannot be read must end in
// FormatException; one that can is written back as the store and profile files write it and must
// read back as the same profile.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"
#include "features/os_profile/data/dto/profile_dto.h"

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The readers of profile texts refuse one nested deeper than this before decoding it.
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (zv::jsonNestingExceeds(text, zv::ProfileLocalDataSourceImpl::kMaxStoreNesting)) return 0;
    const Json json = Json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    zv::ProfileDto dto;
    try {
        dto = zv::ProfileDto::fromJson(json);
    } catch (const zv::FormatException&) {
        return 0;
    }
    const zv::Profile profile = dto.toEntity();
    const Json written = zv::ProfileDto::fromEntity(profile).toJson();
    const zv::Profile again = zv::ProfileDto::fromJson(written).toEntity();
    if (!(again == profile)) __builtin_trap();
    return 0;
}
