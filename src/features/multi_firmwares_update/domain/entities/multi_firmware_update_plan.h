#pragma once

#include <optional>

#include <QList>
#include <QPair>
#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_records.h"

namespace zv {

// One flash of one firmware kind on one camera.
struct MultiFirmwareUpdateTask {
    QString devicePath;
    FirmwareKind kind = FirmwareKind::uvc;
    QString currentVersion;  // of this kind, as the row shows it ("N/A" when unread)
    FirmwareVersion target;
    FirmwareArtifact artifact;
    QString currentUvcVersion;  // the row's UVC version when planned; decides the bridge reset

    friend bool operator==(const MultiFirmwareUpdateTask&, const MultiFirmwareUpdateTask&) = default;
};

// The tasks of a batch, or why cameras cannot be planned (device path to message, in the order
// the cameras were met). Usable only without errors.
struct MultiFirmwareUpdatePlan {
    QList<MultiFirmwareUpdateTask> tasks;
    QList<QPair<QString, QString>> errors;

    bool isUsable() const { return errors.isEmpty(); }
    std::optional<QString> errorFor(const QString& devicePath) const;
    // A later message for the same camera replaces the earlier one in its place.
    void setError(const QString& devicePath, const QString& message);

    friend bool operator==(const MultiFirmwareUpdatePlan&, const MultiFirmwareUpdatePlan&) = default;
};

}  // namespace zv
