#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/local_camera/domain/entities/local_camera_capabilities.h"
#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// A camera attached to the host. Its device path is its identity throughout the application.
// Equal only to a camera of the same class with equal fields.
class LocalCamera : public CameraIdentity {
public:
    LocalCamera(QString name, QString devicePath)
        : name_(std::move(name)), devicePath_(std::move(devicePath)) {}

    const QString& name() const { return name_; }
    const QString& devicePath() const { return devicePath_; }
    CameraType cameraType() const override { return CameraType::local; }
    QString displayName() const override { return name_; }
    bool equalsIdentity(const CameraIdentity& other) const override {
        const auto* camera = dynamic_cast<const LocalCamera*>(&other);
        return camera && equals(*camera);
    }

    friend bool operator==(const LocalCamera& a, const LocalCamera& b) { return a.equals(b); }

protected:
    virtual bool equals(const LocalCamera& other) const;

private:
    QString name_;
    QString devicePath_;
};

// A camera seen by discovery and not opened.
class DiscoveredLocalCamera final : public LocalCamera {
public:
    using LocalCamera::LocalCamera;
};

// An opened and prepared camera. Immutable: another selected format makes a new object.
class PreparedLocalCamera : public LocalCamera {
public:
    PreparedLocalCamera(QString name, QString devicePath, ZnCameraInterfaceType interfaceType,
                        QList<LocalCameraFormatEntity> formats, std::optional<int> selectedFormatIndex);

    ZnCameraInterfaceType interfaceType() const { return interfaceType_; }
    // In the SDK's order; an entry's position equals its formatIndex.
    const QList<LocalCameraFormatEntity>& formats() const { return formats_; }
    std::optional<int> selectedFormatIndex() const { return selectedFormatIndex_; }
    // The first entry with the selected index; none when nothing is selected or nothing matches.
    std::optional<LocalCameraFormatEntity> selectedFormat() const;
    // Derived from the name on every call.
    LocalCameraCapabilities capabilities() const { return LocalCameraCapabilities::fromName(name()); }

    // A camera of the same class with every other field copied; shared, as every camera record is
    // (immutable, read by the sessions and states that show it).
    virtual std::shared_ptr<PreparedLocalCamera> withSelectedFormatIndex(std::optional<int> index) const = 0;

protected:
    bool equals(const LocalCamera& other) const override;

private:
    ZnCameraInterfaceType interfaceType_;
    QList<LocalCameraFormatEntity> formats_;
    std::optional<int> selectedFormatIndex_;
};

class UsbLocalCamera final : public PreparedLocalCamera {
public:
    UsbLocalCamera(QString name, QString devicePath, ZnCameraInterfaceType interfaceType,
                   QList<LocalCameraFormatEntity> formats, std::optional<int> selectedFormatIndex,
                   ZnUsbDeviceSpeed usbSpeed, QString uid, QString vendorId, QString productId,
                   QString usbFirmwareVersion, QString usbSensorFirmwareVersion);

    ZnUsbDeviceSpeed usbSpeed() const { return usbSpeed_; }
    // Sensor fuse id, upper case; "" when unknown.
    const QString& uid() const { return uid_; }
    // Upper-case hexadecimal; "" when unknown.
    const QString& vendorId() const { return vendorId_; }
    const QString& productId() const { return productId_; }
    const QString& usbFirmwareVersion() const { return usbFirmwareVersion_; }
    const QString& usbSensorFirmwareVersion() const { return usbSensorFirmwareVersion_; }

    std::shared_ptr<PreparedLocalCamera> withSelectedFormatIndex(std::optional<int> index) const override;

protected:
    bool equals(const LocalCamera& other) const override;

private:
    ZnUsbDeviceSpeed usbSpeed_;
    QString uid_;
    QString vendorId_;
    QString productId_;
    QString usbFirmwareVersion_;
    QString usbSensorFirmwareVersion_;
};

class MipiLocalCamera final : public PreparedLocalCamera {
public:
    MipiLocalCamera(QString name, QString devicePath, ZnCameraInterfaceType interfaceType,
                    QList<LocalCameraFormatEntity> formats, std::optional<int> selectedFormatIndex,
                    QString uid, QString mipiFirmwareVersion);

    const QString& uid() const { return uid_; }
    const QString& mipiFirmwareVersion() const { return mipiFirmwareVersion_; }

    std::shared_ptr<PreparedLocalCamera> withSelectedFormatIndex(std::optional<int> index) const override;

protected:
    bool equals(const LocalCamera& other) const override;

private:
    QString uid_;
    QString mipiFirmwareVersion_;
};

}  // namespace zv
