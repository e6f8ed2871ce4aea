/*
 * Value types for the firmware information of one camera: a policy names the rows its interface
 * gets, and FirmwareInformation carries the rows with the versions found. The defaulted
 * comparisons go member by member, so two lists are equal only with the same rows in the same
 * order.
 */
#pragma once

#include <QList>
#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "zantrisdk/zn_types.h"

namespace zv {

struct FirmwareRowPolicy {
    FirmwareKind kind = FirmwareKind::uvc;
    QString label;
    friend bool operator==(const FirmwareRowPolicy&, const FirmwareRowPolicy&) = default;
};

// Which information rows a camera has, by its interface.
struct FirmwareCameraPolicy {
    QList<FirmwareRowPolicy> rowsFor(ZnCameraInterfaceType interfaceType) const;
};

struct FirmwareRow {
    FirmwareKind kind = FirmwareKind::uvc;
    QString label;
    QString currentVersion;  // "N/A" when it could not be read
    // These flags start false, so a row not filled in claims no update.
    bool isCurrentLatest = false;
    bool isUpdateAvailable = false;
    bool hasLatest = false;
    friend bool operator==(const FirmwareRow&, const FirmwareRow&) = default;
};

struct FirmwareInformation {
    QList<FirmwareRow> rows;
    friend bool operator==(const FirmwareInformation&, const FirmwareInformation&) = default;
};

}  // namespace zv
