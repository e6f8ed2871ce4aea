// The maker's driver registry: an answer's body as the client checks it, read as a catalog or a
// resolution (the first byte picks which), with everything the dialog derives from it. An answer
// that cannot be used must end in FormatException (not JSON, past a limit) or
// DriverRegistryApiException (not an object); any other exception, a crash or undefined behaviour is
// a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/camera_driver/data/dto/driver_registry_dtos.h"
#include "features/camera_driver/domain/exceptions/driver_registry_api_exception.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "fuzz_support.h"

using namespace zv;

namespace {

void readCatalog(uint8_t choice, const nlohmann::ordered_json& map) {
    const DriverCatalogReading reading = readDriverCatalog(map);
    reading.unusableReason();
    const std::optional<DriverCatalog> catalog = reading.catalog;
    const auto family = choice & 2 ? OnlineDriverFamily::raspberryPi : OnlineDriverFamily::nvidia;
    DriverEnvironment environment;
    environment.family = family;
    environment.raspberryPiBoardFamily = QStringLiteral("pi5");
    const std::optional<DriverEnvironment> env = environment;
    // Indexes from the input's own choice byte, negatives included.
    const OnlineDriverSelection picked{int(int8_t(choice)) >> 2, int(choice % 7) - 2, int(choice % 5) - 1,
                                       bool(choice & 4)};
    const OnlineDriverSelection normalized =
        OnlineDriverSelectionNormalizer().normalize(catalog, env, family, picked);
    DriverResolutionSelectionMapper().tryBuild(catalog, env, family, picked);
    DriverResolutionSelectionMapper().tryBuild(catalog, env, family, normalized);
    for (const DriverCatalogCategory& c : catalog->family.categories) {
        for (const DriverCatalogModel& m : c.models) {
            for (const DriverCatalogOption& o : m.driverOptions) o.label();
        }
    }
}

void readResolution(const nlohmann::ordered_json& map) {
    const DriverResolution r = DriverResolutionDto::fromMap(map).resolution;
    r.canInstall();
    r.resolvedEnvironment.toJson();
    r.resolvedSelection.toJson();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const nlohmann::ordered_json map = driverRegistryAnswerObject(body);
        if (!map.is_object()) __builtin_trap();
        if (choice & 1)
            readResolution(map);
        else
            readCatalog(choice, map);
    } catch (const FormatException&) {
    } catch (const DriverRegistryApiException&) {
    }
    return 0;
}
