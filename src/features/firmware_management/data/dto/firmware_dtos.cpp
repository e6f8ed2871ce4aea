/*
 * Turns the catalogue's JSON answers into DTOs, and an artifact DTO further into its domain
 * entity. firmwareAnswerObject proves that a body holds one JSON object; the fromMap readers then
 * pull fields out of such an object through the small helpers below. Strictness differs by helper:
 * a single text or boolean of the wrong type throws, while something that should be a list but
 * isn't reads as empty. No state is kept between calls.
 */
#include "features/firmware_management/data/dto/firmware_dtos.h"

#include <QDate>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/bounded_json.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

// Only a missing key yields `absent`. A key present with null or a number throws, and a present
// empty string comes back as it is, so "mcu_type": "" stays empty and does not become NONE.
QString text(const Json& map, const char* key, const QString& absent = {}) {
    auto it = map.find(key);
    if (it == map.end()) return absent;
    if (!it->is_string()) {
        throw FormatException(
            QStringLiteral("Firmware API field \"%1\" is not a text").arg(QLatin1String(key)));
    }
    return QString::fromStdString(it->get<std::string>());
}

// Strict about the type: 1, "true" and null all throw, and only a missing key reads as false.
bool boolean(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    if (!it->is_boolean()) {
        throw FormatException(
            QStringLiteral("Firmware API field \"%1\" is not a boolean").arg(QLatin1String(key)));
    }
    return it->get<bool>();
}

// Every element in its text form; anything but a list gives nothing.
QStringList texts(const Json& map, const char* key) {
    QStringList out;
    auto it = map.find(key);
    if (it == map.end() || !it->is_array()) return out;
    for (const Json& e : *it) {
        // dump() would keep the JSON quotes around a string, so strings are taken directly: ["a",
        // 5] gives "a" and "5".
        out << (e.is_string() ? QString::fromStdString(e.get<std::string>())
                              : QString::fromStdString(e.dump()));
    }
    return out;
}

// Objects of a list; other elements are skipped, a non-list counts as empty.
template <class Dto>
QList<Dto> objects(const Json& map, const char* key) {
    QList<Dto> out;
    auto it = map.find(key);
    if (it == map.end() || !it->is_array()) return out;
    for (const Json& e : *it) {
        // Skipping covers non-objects only; an object with a mistyped text still throws from its
        // fromMap and fails the whole answer.
        if (e.is_object()) out << Dto::fromMap(e);
    }
    return out;
}

}  // namespace

Json firmwareAnswerObject(const QByteArray& body) {
    // Caught before parsing, so a body of mere whitespace counts as empty and not as malformed
    // JSON.
    if (body.trimmed().isEmpty()) throw StateError(QStringLiteral("Firmware API response was empty."));
    Json answer = readBoundedJson(body, {}, QStringLiteral("Firmware API response"));
    if (answer.is_null()) throw StateError(QStringLiteral("Firmware API response was empty."));
    if (!answer.is_object()) {
        throw FormatException(QStringLiteral("Firmware API response is not a JSON object but a ") +
                              QString::fromUtf8(answer.type_name()));
    }
    return answer;
}

FirmwareProductDto FirmwareProductDto::fromMap(const Json& map) {
    FirmwareProductDto d;
    d.product = text(map, "product");
    d.interface = text(map, "interface");
    d.firmwareFamily = text(map, "firmware_family");
    d.hasMultiMcu = boolean(map, "has_multi_mcu");
    auto it = map.find("series");
    // A null "series" leaves the optional unset, while an empty object sets it with two empty
    // texts.
    if (it != map.end() && it->is_object())
        d.series = FirmwareSeriesDto{text(*it, "name"), text(*it, "series_key")};
    return d;
}

FirmwareSeriesDetailDto FirmwareSeriesDetailDto::fromMap(const Json& map) {
    // The results are dropped on purpose of the type check alone: a number under "name" fails the
    // read although only the products are kept.
    for (const char* key : {"name", "series_key", "interface", "firmware_family", "sensor_mapping_series"}) {
        text(map, key);
    }
    return {texts(map, "products")};
}

FirmwareVersionDto FirmwareVersionDto::fromMap(const Json& map) {
    return {text(map, "version"), text(map, "mcu_type", QStringLiteral("NONE"))};
}

FirmwareVersionsResponseDto FirmwareVersionsResponseDto::fromMap(const Json& map) {
    FirmwareVersionsResponseDto d;
    d.product = text(map, "product");
    d.hasMultiMcu = boolean(map, "has_multi_mcu");
    d.stable = objects<FirmwareVersionDto>(map, "stable");
    d.beta = objects<FirmwareVersionDto>(map, "beta");
    // Not stored, but a factory entry with a mistyped text still fails the read.
    objects<FirmwareVersionDto>(map, "factory");
    return d;
}

FirmwareArtifactDto FirmwareArtifactDto::fromMap(const Json& map) {
    FirmwareArtifactDto d;
    d.version = text(map, "version");
    d.artifactName = text(map, "artifact_name");
    d.mcuType = text(map, "mcu_type", QStringLiteral("NONE"));
    d.url = text(map, "url");
    d.date = text(map, "date");
    d.notes = texts(map, "notes");
    auto sha = map.find("sha256");
    // Null, a non-string or an empty text leaves the hash unset instead of throwing.
    if (sha != map.end() && sha->is_string() && !sha->get<std::string>().empty()) {
        d.sha256 = QString::fromStdString(sha->get<std::string>());
    }
    auto size = map.find("size");
    // Zero is kept as a listed size; negative numbers, and fractions such as 10.5, leave it unset.
    if (size != map.end() && size->is_number_integer() && size->get<qint64>() >= 0)
        d.size = size->get<qint64>();
    return d;
}

FirmwareArtifact FirmwareArtifactDto::toEntity() const {
    FirmwareArtifact a;
    a.version = version;
    a.artifactName = artifactName;
    a.url = url;
    a.releaseNotes = notes;
    a.sha256 = sha256;
    a.size = size;
    const QString d = date.trimmed();
    if (!d.isEmpty()) {
        // Tries the forms in turn. A day without a time becomes the start of that day in local
        // time, and an unreadable text leaves releaseDate unset, so a bad date never costs the
        // artifact.
        QDateTime parsed = QDateTime::fromString(d, Qt::ISODateWithMs);
        if (!parsed.isValid()) parsed = QDateTime::fromString(d, Qt::ISODate);
        if (!parsed.isValid()) {
            const QDate day = QDate::fromString(d, Qt::ISODate);
            if (day.isValid()) parsed = day.startOfDay();
        }
        if (parsed.isValid()) a.releaseDate = parsed;
    }
    return a;
}

FirmwareLatestResponseDto FirmwareLatestResponseDto::fromMap(const Json& map) {
    text(map, "product");
    text(map, "channel");
    return {objects<FirmwareArtifactDto>(map, "items")};
}

FirmwareVersionDetailDto FirmwareVersionDetailDto::fromMap(const Json& map) {
    FirmwareVersionDetailDto d;
    d.product = text(map, "product");
    d.version = text(map, "version");
    d.items = objects<FirmwareArtifactDto>(map, "items");
    return d;
}

}  // namespace zv
