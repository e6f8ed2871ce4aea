#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include "features/firmware_management/domain/entities/firmware_records.h"

namespace zv {

// Readers of the catalogue's answers. Each fromMap takes one decoded JSON object; listed keys may
// be absent, unlisted keys are ignored, and a listed key of the wrong JSON type fails the read
// with FormatException.

// The body of a catalogue answer as the JSON object the readers take, decoded by the bounded JSON
// reader (core/utils/bounded_json): StateError "Firmware API response was empty." for an empty
// body or null, FormatException for anything else that is no JSON object or passes a limit.
nlohmann::ordered_json firmwareAnswerObject(const QByteArray& body);

struct FirmwareSeriesDto {
    QString name;
    QString seriesKey;
};

struct FirmwareProductDto {
    QString product;
    QString interface;
    QString firmwareFamily;
    bool hasMultiMcu = false;
    std::optional<FirmwareSeriesDto> series;
    static FirmwareProductDto fromMap(const nlohmann::ordered_json& map);
    FirmwareProduct toEntity() const { return {product, hasMultiMcu}; }
};

struct FirmwareSeriesDetailDto {
    QStringList products;
    static FirmwareSeriesDetailDto fromMap(const nlohmann::ordered_json& map);
};

struct FirmwareVersionDto {
    QString version;
    QString mcuType = QStringLiteral("NONE");
    static FirmwareVersionDto fromMap(const nlohmann::ordered_json& map);
};

struct FirmwareVersionsResponseDto {
    QString product;
    bool hasMultiMcu = false;
    QList<FirmwareVersionDto> stable;
    QList<FirmwareVersionDto> beta;
    static FirmwareVersionsResponseDto fromMap(const nlohmann::ordered_json& map);
};

struct FirmwareArtifactDto {
    QString version;
    QString artifactName;
    QString mcuType = QStringLiteral("NONE");
    QString url;
    QString date;
    QStringList notes;
    std::optional<QString> sha256;
    std::optional<qint64> size;
    static FirmwareArtifactDto fromMap(const nlohmann::ordered_json& map);
    // The date as ISO 8601 date or date-time; none when empty or unreadable. The MCU type is dropped.
    FirmwareArtifact toEntity() const;
};

struct FirmwareLatestResponseDto {
    QList<FirmwareArtifactDto> items;
    static FirmwareLatestResponseDto fromMap(const nlohmann::ordered_json& map);
};

struct FirmwareVersionDetailDto {
    QString product;
    QString version;
    QList<FirmwareArtifactDto> items;
    static FirmwareVersionDetailDto fromMap(const nlohmann::ordered_json& map);
};

}  // namespace zv
