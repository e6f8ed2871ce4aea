/*
 * Compares camera records and makes copies of them with another selected format. Equality runs
 * from the base class down: each override first asks its parent, and the class check at the root
 * is what makes the casts further down valid. The copies are built through the full constructors,
 * so the original stays as it was for whoever still holds it. A new field in a subclass has to go
 * into its constructor, its copy function and its equals together.
 */
#include "features/local_camera/domain/entities/local_camera.h"

#include <typeinfo>
#include <utility>

namespace zv {

// typeid compares the run-time classes, so a discovered and a prepared camera with the same name
// and path are unequal, whichever side the comparison starts from.
bool LocalCamera::equals(const LocalCamera& other) const {
    return typeid(*this) == typeid(other) && name_ == other.name_ && devicePath_ == other.devicePath_;
}

// The selected index is stored without a check against the formats; selectedFormat() copes with
// one that matches no entry.
PreparedLocalCamera::PreparedLocalCamera(QString name, QString devicePath,
                                         ZnCameraInterfaceType interfaceType,
                                         QList<LocalCameraFormatEntity> formats,
                                         std::optional<int> selectedFormatIndex)
    : LocalCamera(std::move(name), std::move(devicePath)),
      interfaceType_(interfaceType),
      formats_(std::move(formats)),
      selectedFormatIndex_(selectedFormatIndex) {}

std::optional<LocalCameraFormatEntity> PreparedLocalCamera::selectedFormat() const {
    if (!selectedFormatIndex_) return std::nullopt;
    for (const auto& f : formats_) {
        // Matches on the stored formatIndex, not on the list position. With entries 0 to 2 and a
        // selected index of 5, the loop runs out and the result is none.
        if (f.formatIndex == *selectedFormatIndex_) return f;
    }
    return std::nullopt;
}

bool PreparedLocalCamera::equals(const LocalCamera& other) const {
    // Must come before the cast: only the class check behind this call proves that other is a
    // PreparedLocalCamera.
    if (!LocalCamera::equals(other)) return false;
    const auto& o = static_cast<const PreparedLocalCamera&>(other);
    return interfaceType_ == o.interfaceType_ && formats_ == o.formats_ &&
           selectedFormatIndex_ == o.selectedFormatIndex_;
}

UsbLocalCamera::UsbLocalCamera(QString name, QString devicePath, ZnCameraInterfaceType interfaceType,
                               QList<LocalCameraFormatEntity> formats, std::optional<int> selectedFormatIndex,
                               ZnUsbDeviceSpeed usbSpeed, QString uid, QString vendorId, QString productId,
                               QString usbFirmwareVersion, QString usbSensorFirmwareVersion)
    : PreparedLocalCamera(std::move(name), std::move(devicePath), interfaceType, std::move(formats),
                          selectedFormatIndex),
      usbSpeed_(usbSpeed),
      uid_(std::move(uid)),
      vendorId_(std::move(vendorId)),
      productId_(std::move(productId)),
      usbFirmwareVersion_(std::move(usbFirmwareVersion)),
      usbSensorFirmwareVersion_(std::move(usbSensorFirmwareVersion)) {}

// Passing none as the index clears the selection. The format list is a QList, so handing it on
// shares its data instead of copying each entry.
std::shared_ptr<PreparedLocalCamera> UsbLocalCamera::withSelectedFormatIndex(std::optional<int> index) const {
    return std::make_shared<UsbLocalCamera>(name(), devicePath(), interfaceType(), formats(), index,
                                            usbSpeed_, uid_, vendorId_, productId_, usbFirmwareVersion_,
                                            usbSensorFirmwareVersion_);
}

bool UsbLocalCamera::equals(const LocalCamera& other) const {
    // The parent's check covers name, path, interface, formats and selection, and guarantees the
    // class for the cast below; only the USB fields are left to compare.
    if (!PreparedLocalCamera::equals(other)) return false;
    const auto& o = static_cast<const UsbLocalCamera&>(other);
    return usbSpeed_ == o.usbSpeed_ && uid_ == o.uid_ && vendorId_ == o.vendorId_ &&
           productId_ == o.productId_ && usbFirmwareVersion_ == o.usbFirmwareVersion_ &&
           usbSensorFirmwareVersion_ == o.usbSensorFirmwareVersion_;
}

MipiLocalCamera::MipiLocalCamera(QString name, QString devicePath, ZnCameraInterfaceType interfaceType,
                                 QList<LocalCameraFormatEntity> formats,
                                 std::optional<int> selectedFormatIndex, QString uid,
                                 QString mipiFirmwareVersion)
    : PreparedLocalCamera(std::move(name), std::move(devicePath), interfaceType, std::move(formats),
                          selectedFormatIndex),
      uid_(std::move(uid)),
      mipiFirmwareVersion_(std::move(mipiFirmwareVersion)) {}

std::shared_ptr<PreparedLocalCamera> MipiLocalCamera::withSelectedFormatIndex(
    std::optional<int> index) const {
    // Each field is passed by hand, so one left out of this call would be lost whenever the user's
    // format changes.
    return std::make_shared<MipiLocalCamera>(name(), devicePath(), interfaceType(), formats(), index, uid_,
                                             mipiFirmwareVersion_);
}

bool MipiLocalCamera::equals(const LocalCamera& other) const {
    // A false result here also covers a USB camera with the same path, which must not reach the
    // cast.
    if (!PreparedLocalCamera::equals(other)) return false;
    const auto& o = static_cast<const MipiLocalCamera&>(other);
    return uid_ == o.uid_ && mipiFirmwareVersion_ == o.mipiFirmwareVersion_;
}

}  // namespace zv
