// The application version document: a body as the version check reads it, with everything derived
// from the record (the comparison against a regular and a beta build, the text forms, the JSON it
// writes back). A document that cannot be used must end in FormatException; any other exception, a
// crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/app_update/data/models/app_version_model.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString appVersion = choice & 1 ? QStringLiteral("26.08.1_beta_3") : QStringLiteral("26.08.1");
    try {
        const AppVersionModel model = readAppVersionDocument(body, appVersion);
        if (model.currentVersion != appVersion) __builtin_trap();
        model.isUpdateAvailable();
        model.comparisonLogLine();
        model.toText();
        const nlohmann::ordered_json back = model.toJson();
        // What it writes it reads again as the same record.
        if (AppVersionModel::fromJson(back, appVersion).toEntity() != model.toEntity()) __builtin_trap();
    } catch (const FormatException&) {
    }
    return 0;
}
