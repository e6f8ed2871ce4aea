// The maker's firmware catalogue: the body of a look-up's answer as the client checks it, read into
// the record of the look-up (the first byte picks which) and turned into what the repository hands
// on. An answer that cannot be used must end in StateError (empty) or FormatException (no object,
// past a limit, a field of the wrong type); any other exception, a crash or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/firmware_management/data/dto/firmware_dtos.h"
#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "fuzz_support.h"

using namespace zv;

namespace {

void read(uint8_t lookUp, const nlohmann::ordered_json& map) {
    switch (lookUp % 5) {
        case 0:
            FirmwareProductDto::fromMap(map).toEntity();
            break;
        case 1:
            FirmwareSeriesDetailDto::fromMap(map);
            break;
        case 2: {
            const FirmwareVersionsResponseDto versions = FirmwareVersionsResponseDto::fromMap(map);
            for (const FirmwareVersionDto& v : versions.stable + versions.beta)
                FirmwareMcuTypeValue::fromString(v.mcuType);
            break;
        }
        case 3:
            for (const FirmwareArtifactDto& a : FirmwareLatestResponseDto::fromMap(map).items)
                FirmwareMcuTypeValue::fromString(a.mcuType);
            break;
        case 4:
            for (const FirmwareArtifactDto& a : FirmwareVersionDetailDto::fromMap(map).items) a.toEntity();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t lookUp = zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const nlohmann::ordered_json map = firmwareAnswerObject(body);
        if (!map.is_object()) __builtin_trap();
        read(lookUp, map);
    } catch (const StateError&) {
    } catch (const FormatException&) {
    }
    return 0;
}
