#pragma once

#include <optional>
#include <type_traits>
#include <vector>

#include <QMetaType>
#include <QString>

#include "embedder/encodable_value.h"
#include "media_frames/pixel_formats.h"

namespace zv {

using embedder::EncodableList;
using embedder::EncodableMap;
using embedder::EncodableValue;

// Enumerations whose integer codes are the camera SDK's own numbering. The enumerator value is the
// SDK code; member order is the declaration order below.

enum class ZnLogLevel { trace = 0, debug = 1, info = 2, warn = 3, error = 4, critical = 5, off = 6 };

enum class ZnImageFormat {
    none = media::pixel::none,
    yuy2 = media::pixel::yuy2,
    uyvy = media::pixel::uyvy,
    nv12 = media::pixel::nv12,
    mjpg = media::pixel::mjpg,
    bgra = media::pixel::bgra,
    bgrx = media::pixel::bgrx,
    bgr = media::pixel::bgr,
    rgb16 = media::pixel::rgb16,
    rgb = media::pixel::rgb
};

enum class ZnCameraInterfaceType { usb = 0, mipiCsi2 = 1, ethernet = 2, unknown = -1 };

enum class ZnUsbDeviceSpeed { low = 0, full = 1, high = 2, superSpeed = 3, superSpeedPlus = 4, unknown = 5 };

enum class ZnAeModeStatus { manualExp = 0, autoExp = 1, autoGain = 2 };

enum class ZnOspProfileFlag { disabled = 0, enabled = 1, enabledAndSave = 2 };

enum class ZnMcuType { ti = 0, nxp = 1, unknown = 2, none = 3 };

enum class ZnUvcImageProperties {
    brightness = 0,
    contrast = 1,
    hue = 2,
    saturation = 3,
    sharpness = 4,
    gamma = 5,
    colorEnable = 6,
    whiteBalance = 7,
    backlightCompensation = 8,
    gain = 9,
    pan = 10,
    tilt = 11,
    roll = 12,
    zoom = 13,
    exposure = 14,
    iris = 15,
    focus = 16
};

enum class ZnIspImageProperties {
    brightness = 0,
    contrast = 1,
    saturation = 2,
    whiteBalanceMode = 3,
    whiteBalanceTemperature = 4,
    exposureMode = 5,
    exposureTime = 6,
    exposureMinTime = 7,
    exposureMaxTime = 8,
    exposureGain = 9,
    gamma = 10,
    sharpness = 11,
    backlightCompensation = 12,
    specialEffectMode = 13,
    denoise = 14,
    flipMode = 15,
    pan = 16,
    tilt = 17,
    zoom = 18,
    flickMode = 19,
    jpegQuality = 20,
    triggerMode = 21,
    ehdrMode = 22,
    ehdrExposureMinNumber = 23,
    ehdrExposureMaxNumber = 24,
    ehdrRatioMin = 25,
    ehdrRatioMax = 26
};

// Per-enumeration facts: its name, its members in order, their names, and the member a failed
// lookup falls back to (none where callers interpret codes themselves).
template <class E>
struct ZnEnumInfo;

#define ZV_ZN_ENUM_INFO(E)                      \
    template <>                                 \
    struct ZnEnumInfo<E> {                      \
        static const char* typeName();          \
        static const std::vector<E>& members(); \
        static const char* memberName(E e);     \
        static std::optional<E> fallback();     \
    };
ZV_ZN_ENUM_INFO(ZnLogLevel)
ZV_ZN_ENUM_INFO(ZnImageFormat)
ZV_ZN_ENUM_INFO(ZnCameraInterfaceType)
ZV_ZN_ENUM_INFO(ZnUsbDeviceSpeed)
ZV_ZN_ENUM_INFO(ZnAeModeStatus)
ZV_ZN_ENUM_INFO(ZnOspProfileFlag)
ZV_ZN_ENUM_INFO(ZnMcuType)
ZV_ZN_ENUM_INFO(ZnUvcImageProperties)
ZV_ZN_ENUM_INFO(ZnIspImageProperties)
#undef ZV_ZN_ENUM_INFO

// The SDK's integer code of a member.
template <class E>
constexpr int znValue(E e) {
    return static_cast<int>(e);
}

// The member's own name, e.g. "yuy2".
template <class E>
QString znName(E e) {
    return QString::fromLatin1(ZnEnumInfo<E>::memberName(e));
}

// Debugging text "<Enumeration>.<member>", e.g. "ZnLogLevel.info".
template <class E>
QString znDebugText(E e) {
    return QString::fromLatin1(ZnEnumInfo<E>::typeName()) + QLatin1Char('.') + znName(e);
}

template <class E>
const std::vector<E>& znMembers() {
    return ZnEnumInfo<E>::members();
}

// First member, in member order, whose code equals the argument.
template <class E>
std::optional<E> znTryFromValue(int code) {
    for (E e : ZnEnumInfo<E>::members()) {
        if (znValue(e) == code) return e;
    }
    return std::nullopt;
}

// As znTryFromValue, falling back to the enumeration's default member. Only for the enumerations
// that have one (ZnLogLevel: info, ZnImageFormat: none, ZnOspProfileFlag: disabled).
template <class E>
E znFromValue(int code) {
    static_assert(std::is_same_v<E, ZnLogLevel> || std::is_same_v<E, ZnImageFormat> ||
                      std::is_same_v<E, ZnOspProfileFlag>,
                  "this enumeration has no fallback member; use znTryFromValue");
    return znTryFromValue<E>(code).value_or(*ZnEnumInfo<E>::fallback());
}

// The SDK's own name of an interface type ("USB", "MIPI_CSI2", "ETHERNET", "UNKNOWN").
QString znSdkName(ZnCameraInterfaceType t);
// Case-insensitive match on the SDK name; unknown when nothing matches.
ZnCameraInterfaceType znCameraInterfaceTypeFromString(const QString& text);

// "1.5Mbit/s" ... "10Gbit/s"; "0Gbit/s" for unknown.
QString znDisplayText(ZnUsbDeviceSpeed s);

// An opened SDK device. A negative value is an SDK error code from initializeCameraDevice and
// never a usable handle: it must not be opened, closed or released.
struct ZnCameraHandle {
    int value = -1;

    int id() const { return value; }
    bool isValid() const { return value >= 0; }
    QString toString() const;
    friend bool operator==(const ZnCameraHandle&, const ZnCameraHandle&) = default;
};

// One stream format as listed by getFormatList.
struct ZnFormat {
    int mediatypeIdx = 0;
    int width = 0;
    int height = 0;
    int framerate = 0;
    ZnImageFormat format = ZnImageFormat::none;

    // Missing keys read as 0; a present value that is not an integer throws FormatException.
    static ZnFormat fromMap(const EncodableMap& map);
    QString toString() const;
    friend bool operator==(const ZnFormat&, const ZnFormat&) = default;
};

// One IMU sample: orientation quaternion and angles as the SDK gives them.
struct ZnImuIspu {
    double x = 0, y = 0, z = 0, w = 0;
    double yaw = 0, pitch = 0, roll = 0;

    // Missing keys read as 0.0; a present value that is not a number throws FormatException.
    static ZnImuIspu fromMap(const EncodableMap& map);
    QString toString() const;
    friend bool operator==(const ZnImuIspu&, const ZnImuIspu&) = default;
};

// The typed part of a version 3 boot-data header.
struct ZnBootdataHeaderV3 {
    int headerVersion = 0;
    int contentOffset = 0;
    int sensorType = 0;
    QString lensId;

    static ZnBootdataHeaderV3 fromMap(const EncodableMap& map);
    QString toString() const;
    friend bool operator==(const ZnBootdataHeaderV3&, const ZnBootdataHeaderV3&) = default;

    // The lens id from the SDK's byte list, hexadecimal dump or plain text.
    static QString decodeLensId(const EncodableValue& value);
    // A number's integer part; anything else parsed from its text as a decimal; 0 when that fails.
    static int readHeaderInt(const EncodableValue& value);
};

// One log line pushed by the SDK.
struct ZnSdkLogMessage {
    ZnLogLevel level = ZnLogLevel::info;
    QString message;
    friend bool operator==(const ZnSdkLogMessage&, const ZnSdkLogMessage&) = default;
};

}  // namespace zv

Q_DECLARE_METATYPE(zv::ZnSdkLogMessage)
