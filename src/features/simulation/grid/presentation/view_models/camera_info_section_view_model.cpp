/*
 * Builds the info panel of a slot from its camera and configuration. The stream facts are resolved
 * first, from the configured profile or from the camera's own selected format, and then feed both
 * the visible fields and the target frame rate. The camera's concrete type decides the title and
 * the list of fields, which is finally cut into two columns. Facts that are missing travel as
 * empty strings and become "N/A" only when a field is made.
 */
#include "features/simulation/grid/presentation/view_models/camera_info_section_view_model.h"

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/cross_feature_camera/domain/utils/camera_uid_formatter.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

namespace {

struct SimulationCameraStreamInfo {
    QString format;
    QString resolution;
    QString frameRate;
};

// A fact the camera did not give reads "N/A", as Camera Information shows it, not a bare label.
CameraInfoFieldViewModel infoField(const QString& label, const QString& value) {
    // Trimming serves the test only; a value that has content is shown with its spaces. The final
    // false marks a real line, not a spacer.
    return CameraInfoFieldViewModel{label, value.trimmed().isEmpty() ? QStringLiteral("N/A") : value, false};
}

SimulationSlotInfoSource infoSourceOf(const SimulationSlotConfig* config) {
    // A slot without a configuration is treated like one with the default configuration. Later
    // code relies on this: the profile source implies a non-null config.
    if (!config) return SimulationSlotInfoSource::camera;
    switch (config->configType) {
        case SimulationConfigType::ospProfile:
        case SimulationConfigType::profile:
            return SimulationSlotInfoSource::profile;
        case SimulationConfigType::defaultConfig:
            break;
    }
    return SimulationSlotInfoSource::camera;
}

SimulationCameraStreamInfo resolveStreamInfo(const CameraIdentity& camera,
                                             const SimulationSlotConfig* config) {
    if (infoSourceOf(config) == SimulationSlotInfoSource::profile) {
        // A configuration that names a profile but does not hold one gives blank facts. The
        // camera's own format is not used instead, since it need not be what the profile would
        // set.
        if (!config->profile) return {};
        const CameraProfile& p = config->profile->cameraProfile;
        // A width of 1280 and a height of 720 give "1280 x 720". A frame rate below 1 is left
        // empty, so the panel shows "N/A" and there is no target rate.
        return {p.pixelFormat, QString::number(p.width) + QStringLiteral(" x ") + QString::number(p.height),
                p.framerate >= 1 ? QString::number(p.framerate) : QString()};
    }
    // Only a prepared local camera has a selected format to read; one that is merely a LocalCamera
    // falls through to blank facts.
    if (const auto* local = dynamic_cast<const PreparedLocalCamera*>(&camera)) {
        const auto format = local->selectedFormat();
        if (!format) return {};
        return {format->formatDisplayName(), format->resolutionString(), QString::number(format->framerate)};
    }
    if (const auto* bralix = dynamic_cast<const BralixEntity*>(&camera)) {
        const auto& format = bralix->selectedStreamFormat();
        if (!format) return {};
        return {format->format, format->resolutionString(), QString::number(format->framerate)};
    }
    return {};
}

std::optional<int> resolveTargetFrameRate(const SimulationCameraStreamInfo& info) {
    bool ok = false;
    // The whole text must be an integer: "30" gives 30, while "29.97", "0" and an empty text all
    // give no target.
    const int rate = info.frameRate.toInt(&ok);
    if (!ok || rate < 1) return std::nullopt;
    return rate;
}

QString nameWithDetail(const QString& name, const QString& detail) {
    if (detail.isEmpty()) return name;
    return name + QStringLiteral(" (") + detail + QStringLiteral(")");
}

QString buildSubtitle(const SimulationSlotConfig* config) {
    const SimulationConfigType type = config ? config->configType : SimulationConfigType::defaultConfig;
    // Of the configuration types, only the host profile adds a name to its label; the others, and
    // a missing configuration, use the plain label.
    if (type != SimulationConfigType::profile) return simulationConfigTypeLabel(type);
    if (config->profile && !config->profile->profileName.isEmpty()) {
        return QStringLiteral("Profile : ") + config->profile->profileName;
    }
    return QStringLiteral("Profile");
}

QList<CameraInfoFieldViewModel> streamFields(const SimulationCameraStreamInfo& info) {
    return {infoField(QStringLiteral("Format"), info.format),
            infoField(QStringLiteral("Resolution"), info.resolution),
            infoField(QStringLiteral("FrameRate"), info.frameRate)};
}

QString pidVid(const UsbLocalCamera& usb) {
    // Without this test two unknown ids would show as ":" instead of "N/A". If just one is known,
    // its side of the colon is filled and the other stays blank.
    if (usb.productId().isEmpty() && usb.vendorId().isEmpty()) return {};
    return usb.productId() + QStringLiteral(":") + usb.vendorId();
}

QList<CameraInfoFieldViewModel> localFields(const PreparedLocalCamera& camera,
                                            const SimulationCameraStreamInfo& info) {
    const auto& spacer = CameraInfoFieldViewModel::placeholder();
    if (const auto* usb = dynamic_cast<const UsbLocalCamera*>(&camera)) {
        // Three stream facts and five device facts make eight fields, so the halves fall after
        // Speed and the second column opens with PID:VID.
        return streamFields(info) +
               QList<CameraInfoFieldViewModel>{
                   infoField(QStringLiteral("Speed"), znDisplayText(usb->usbSpeed())),
                   infoField(QStringLiteral("PID:VID"), pidVid(*usb)),
                   infoField(QStringLiteral("UID"), CameraUidFormatter::suffix(usb->uid())),
                   infoField(QStringLiteral("UVC Ver."), usb->usbFirmwareVersion()),
                   infoField(QStringLiteral("Sensor Ver."), usb->usbSensorFirmwareVersion())};
    }
    if (const auto* mipi = dynamic_cast<const MipiLocalCamera*>(&camera)) {
        // The spacers keep the count at eight as well: the first column is Format, Resolution,
        // FrameRate and a blank, the second UID, Sensor Ver. and two blanks. Removing one would
        // move the column break.
        return streamFields(info) +
               QList<CameraInfoFieldViewModel>{
                   spacer, infoField(QStringLiteral("UID"), CameraUidFormatter::suffix(mipi->uid())),
                   infoField(QStringLiteral("Sensor Ver."), mipi->mipiFirmwareVersion()), spacer, spacer};
    }
    // A prepared camera of another kind keeps its title and subtitle but has no fields.
    return {};
}

QList<CameraInfoFieldViewModel> bralixFields(const BralixEntity& camera,
                                             const SimulationCameraStreamInfo& info) {
    const auto& spacer = CameraInfoFieldViewModel::placeholder();
    const QString codec = camera.selectedCodec() ? camera.selectedCodec()->name : QString();
    // The order is written out here instead of using streamFields because FrameRate must be the
    // fifth field: it then opens the second column, with Codec below it and two spacers filling
    // each column.
    return {infoField(QStringLiteral("Format"), info.format),
            infoField(QStringLiteral("Resolution"), info.resolution),
            spacer,
            spacer,
            infoField(QStringLiteral("FrameRate"), info.frameRate),
            infoField(QStringLiteral("Codec"), codec),
            spacer,
            spacer};
}

CameraInfoSectionViewModel withColumns(QString title, QString subtitle, std::optional<int> target,
                                       const QList<CameraInfoFieldViewModel>& fields) {
    // The first column takes the larger half, so local and network facts line up four by four.
    const qsizetype firstCount = (fields.size() + 1) / 2;
    // Eight fields split into 4 and 4, five into 3 and 2, and a single one into 1 and 0. An empty
    // list gives two empty columns.
    return CameraInfoSectionViewModel{std::move(title), std::move(subtitle), target,
                                      fields.mid(0, firstCount), fields.mid(firstCount)};
}

}  // namespace

const CameraInfoFieldViewModel& CameraInfoFieldViewModel::placeholder() {
    // The static local is created on first use and lives until the program ends, so callers may
    // keep the reference.
    static const CameraInfoFieldViewModel kPlaceholder{QString(), QString(), true};
    return kPlaceholder;
}

CameraInfoSectionViewModel CameraInfoSectionViewModel::fromSlot(const CameraIdentity* camera,
                                                                const SimulationSlotConfig* config) {
    if (!camera) return {};
    const SimulationCameraStreamInfo info = resolveStreamInfo(*camera, config);
    const QString subtitle = buildSubtitle(config);
    if (const auto* local = dynamic_cast<const LocalCamera*>(camera)) {
        // A local camera that is not prepared still gets its title and subtitle, but no fields.
        // Its target rate can then come only from a configured profile.
        const auto* prepared = dynamic_cast<const PreparedLocalCamera*>(local);
        return withColumns(nameWithDetail(local->name(), local->devicePath()), subtitle,
                           resolveTargetFrameRate(info),
                           prepared ? localFields(*prepared, info) : QList<CameraInfoFieldViewModel>{});
    }
    if (const auto* bralix = dynamic_cast<const BralixEntity*>(camera)) {
        return withColumns(nameWithDetail(bralix->deviceName(), bralix->ip()), subtitle,
                           resolveTargetFrameRate(info), bralixFields(*bralix, info));
    }
    // For any other kind of camera the type is the only field, and no target rate is given even if
    // a profile supplies one.
    return withColumns(camera->displayName(), subtitle, std::nullopt,
                       {infoField(QStringLiteral("Camera Type"), cameraTypeName(camera->cameraType()))});
}

}  // namespace zv
