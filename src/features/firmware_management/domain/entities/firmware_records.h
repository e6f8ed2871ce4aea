#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/firmware_management/domain/entities/firmware_enums.h"

namespace zv {

// The largest firmware image the program takes: a catalogue download, a custom image the user
// picks, a recondition image kept in the cache. Bridge and sensor images are far smaller.
inline constexpr qint64 kMaxFirmwareImageBytes = qint64(256) * 1024 * 1024;

struct FirmwareProduct {
    QString productName;
    bool hasMultiMcu = false;
    friend bool operator==(const FirmwareProduct&, const FirmwareProduct&) = default;
};

struct FirmwareVersion {
    QString version;
    FirmwareChannel channel = FirmwareChannel::stable;
    FirmwareMcuType mcuType = FirmwareMcuType::none;
    friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

struct FirmwareVersionList {
    bool hasMultiMcu = false;
    QList<FirmwareVersion> versions;
    friend bool operator==(const FirmwareVersionList&, const FirmwareVersionList&) = default;
};

struct FirmwareArtifact {
    QString version;
    QString artifactName;
    QString url;  // absolute address of the file
    std::optional<QDateTime> releaseDate;
    QStringList releaseNotes;
    // What the catalogue says the file is; the download checks both when given.
    std::optional<QString> sha256;
    std::optional<qint64> size;
    friend bool operator==(const FirmwareArtifact&, const FirmwareArtifact&) = default;
};

struct FirmwareVersionDetail {
    QList<FirmwareArtifact> artifacts;
    friend bool operator==(const FirmwareVersionDetail&, const FirmwareVersionDetail&) = default;
};

}  // namespace zv
