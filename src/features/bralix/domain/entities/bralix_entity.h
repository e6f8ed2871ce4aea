#pragma once

#include <optional>

#include <QString>

#include "features/bralix/domain/entities/bralix_capabilities.h"
#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/bralix/domain/entities/bralix_stream_status.h"
#include "features/cross_feature_camera/domain/entities/camera_identity.h"

namespace zv {

// The fields of a Bralix camera record, named where the record is built.
struct BralixEntityFields {
    // The camera's IPv4 address, also its identity.
    QString ip{};
    QString deviceName{};
    // As the camera announces it (free text).
    QString mac{};
    bool initialized = false;
    // The camera's HTTP port.
    int port = 0;
    // Configured by the application as the selected camera.
    bool isConnected = false;
    // Its RTSP stream runs, as far as the application knows.
    bool isStreaming = false;
    std::optional<BralixStreamFormat> selectedStreamFormat{};
    std::optional<BralixCodec> selectedCodec{};
    std::optional<BralixStreamStatus> streamStatus{};

    friend bool operator==(const BralixEntityFields&, const BralixEntityFields&) = default;
};

// New values for a copy. A value left out keeps the current one, so a copy cannot clear an
// optional field; the address, MAC address and port never change.
struct BralixEntityChanges {
    std::optional<QString> deviceName{};
    std::optional<bool> initialized{};
    std::optional<bool> isConnected{};
    std::optional<bool> isStreaming{};
    std::optional<BralixCodec> selectedCodec{};
    std::optional<BralixStreamFormat> selectedStreamFormat{};
    std::optional<BralixStreamStatus> streamStatus{};
};

// A discovered Bralix network camera, wherever a camera is listed, selected or previewed.
// Equal only to a record of the same class with equal fields.
class BralixEntity : public CameraIdentity {
public:
    explicit BralixEntity(BralixEntityFields fields) : fields_(std::move(fields)) {}

    const QString& ip() const { return fields_.ip; }
    const QString& deviceName() const { return fields_.deviceName; }
    const QString& mac() const { return fields_.mac; }
    bool initialized() const { return fields_.initialized; }
    int port() const { return fields_.port; }
    bool isConnected() const { return fields_.isConnected; }
    bool isStreaming() const { return fields_.isStreaming; }
    const std::optional<BralixStreamFormat>& selectedStreamFormat() const {
        return fields_.selectedStreamFormat;
    }
    const std::optional<BralixCodec>& selectedCodec() const { return fields_.selectedCodec; }
    const std::optional<BralixStreamStatus>& streamStatus() const { return fields_.streamStatus; }
    BralixCapabilities capabilities() const { return {}; }
    const BralixEntityFields& fields() const { return fields_; }

    CameraType cameraType() const override { return CameraType::bralix; }
    // "cam (10.0.0.5)"
    QString displayName() const override;
    bool equalsIdentity(const CameraIdentity& other) const override;

    BralixEntity copyWith(const BralixEntityChanges& changes) const;

    friend bool operator==(const BralixEntity& a, const BralixEntity& b);

protected:
    BralixEntityFields changedFields(const BralixEntityChanges& changes) const;

private:
    BralixEntityFields fields_;
};

}  // namespace zv
