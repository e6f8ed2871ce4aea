/*
 * Builds demonstration cameras from nothing but a device's path and index, so the same device
 * gives the same row each time. fillDeviceList pads a discovery list with fakes, and row later
 * reads the number back out of the path to find the name and interface. The made-up versions go
 * through the same initial choice as those of real cameras, and the artifacts are derived from the
 * chosen version, so a fake row can be planned like a real one.
 */
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"

#include <algorithm>
#include <array>

#include "features/multi_firmwares_update/domain/services/multi_firmware_initial_version.h"

namespace zv {

namespace {

// Pads to at least two digits: 7 gives "07", while 123 stays "123".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString fakeVersion(int major, int middle) {
    return QString::number(major) + QLatin1Char('.') + twoDigits(middle) + QStringLiteral(".00.00");
}

QList<FirmwareVersion> fakeVersions(int major, int n) {
    return {FirmwareVersion{fakeVersion(major, n + 1), FirmwareChannel::beta, FirmwareMcuType::none},
            FirmwareVersion{fakeVersion(major, n + 2), FirmwareChannel::stable, FirmwareMcuType::none}};
}

}  // namespace

bool MultiFirmwareDeveloperFakes::isFakeDevicePath(const QString& devicePath) {
    return devicePath.startsWith(kPathPrefix);
}

QString MultiFirmwareDeveloperFakes::devicePath(int number) { return kPathPrefix + QString::number(number); }

MultiFirmwareDeveloperFakes::Camera MultiFirmwareDeveloperFakes::camera(int number) {
    static const std::array<Camera, 6> table{{
        {QStringLiteral("HZA-AR0822-C"), ZnCameraInterfaceType::usb},
        {QStringLiteral("KROB-AR0821-C"), ZnCameraInterfaceType::mipiCsi2},
        {QStringLiteral("HZC-AR0821-C"), ZnCameraInterfaceType::usb},
        {QStringLiteral("KROA-AR0822-C"), ZnCameraInterfaceType::mipiCsi2},
        {QStringLiteral("UVC-PDA-GM2-1CAM-AR0522-C"), ZnCameraInterfaceType::usb},
        {QStringLiteral("UVC-PDB-GM2-1CAM-AR0522-C"), ZnCameraInterfaceType::usb},
    }};
    // In C++ % keeps the sign of a negative number, so the second step brings it into 0..5: -1
    // gives -1, then 5; 8 gives 2.
    const int entry = ((number % 6) + 6) % 6;
    return table[static_cast<std::size_t>(entry)];
}

int MultiFirmwareDeveloperFakes::number(const QuorbelDiscoveredDevice& device) {
    bool ok = false;
    // The prefix is cut off by its length, not compared. When the remainder is empty or not a
    // whole number, the index stands in.
    const int n = device.devicePath.mid(kPathPrefix.size()).toInt(&ok);
    return ok ? n : device.index;
}

QList<QuorbelDiscoveredDevice> MultiFirmwareDeveloperFakes::fillDeviceList(
    QList<QuorbelDiscoveredDevice> devices) {
    // n counts candidates, not additions: a list of 6 that already holds fake 0 skips it and gains
    // fakes 1 and 2. A list of 8 or more comes back unchanged.
    for (int n = 0; devices.size() < kDeviceListSize; ++n) {
        const QString path = devicePath(n);
        const bool listed = std::any_of(devices.cbegin(), devices.cend(),
                                        [&](const auto& d) { return d.devicePath == path; });
        if (listed) continue;
        const QString text = camera(n).name + QStringLiteral(" (") + path + QLatin1Char(')');
        devices << QuorbelDiscoveredDevice{n, text, text, path};
    }
    return devices;
}

MultiFirmwareCameraRow MultiFirmwareDeveloperFakes::row(const QuorbelDiscoveredDevice& device) {
    const Camera fake = camera(number(device));
    // The versions follow the discovery index, while the table entry follows the number in the
    // path; the two can differ for one device.
    const int n = device.index;
    const bool usb = fake.interfaceType == ZnCameraInterfaceType::usb;
    MultiFirmwareCameraRow row;
    row.deviceName = fake.name;
    row.devicePath = device.devicePath;
    row.index = device.index;
    row.interfaceType = fake.interfaceType;
    row.prepareStatus = MultiFirmwarePrepareStatus::ready;
    row.currentSensorVersion = fakeVersion(25, n);
    row.currentUvcVersion = usb ? fakeVersion(26, n) : QStringLiteral("N/A");
    // Without USB the list stays empty, so the choice below gives no UVC target and therefore no
    // UVC artifact.
    if (usb) row.uvcVersions = fakeVersions(26, n);
    row.sensorVersions = fakeVersions(25, n);
    row.selectedUvcTarget = selectInitialFirmwareVersion(row.uvcVersions);
    row.selectedSensorTarget = selectInitialFirmwareVersion(row.sensorVersions);
    if (row.selectedUvcTarget)
        row.selectedUvcArtifact = artifact(FirmwareKind::uvc, row.selectedUvcTarget->version);
    if (row.selectedSensorTarget) {
        row.selectedSensorArtifact = artifact(FirmwareKind::sensor, row.selectedSensorTarget->version);
    }
    row.taskStatus = MultiFirmwareTaskStatus::idle;
    row.progress = 0;
    row.statusMessage = QStringLiteral("Ready");
    return row;
}

FirmwareArtifact MultiFirmwareDeveloperFakes::artifact(FirmwareKind kind, const QString& version) {
    const QString kindName = firmwareKindWire(kind);
    const QString extension = kind == FirmwareKind::uvc ? QStringLiteral("img") : QStringLiteral("bin");
    FirmwareArtifact a;
    a.version = version;
    a.artifactName =
        QStringLiteral("developer-") + kindName + QLatin1Char('-') + version + QLatin1Char('.') + extension;
    a.url = kArtifactBaseUrl + QLatin1Char('/') + kindName + QLatin1Char('/') + version + QLatin1Char('.') +
            extension;
    a.releaseNotes = QStringList{QStringLiteral("Developer mode fake firmware artifact")};
    return a;
}

}  // namespace zv
