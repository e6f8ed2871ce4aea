/*
 * Turns the integers, texts and maps of SDK answers into typed values and gives those values names
 * and readable text. Each enumeration has one table of members and names, from which a macro
 * builds its ZnEnumInfo functions. The fromMap functions read their keys through small helpers
 * that differ in strictness: ZnFormat and ZnImuIspu take a missing key as zero but throw on a
 * wrong type, while ZnBootdataHeaderV3 turns an unreadable number into zero. Nothing here changes
 * after it is set up; the tables are constant and the member lists are built once.
 */
#include "zantrisdk/zn_types.h"

#include <algorithm>
#include <cmath>

#include "core/errors/app_errors.h"
#include "zantrisdk/sdk_value_reading.h"

namespace zv {

namespace {

// One enumerator with its name. The name points to a string literal, so it stays valid for the
// whole run.
template <class E>
struct MemberRow {
    E member;
    const char* name;
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a length
// to keep in step.
template <class E, size_t N>
std::vector<E> membersOf(const MemberRow<E> (&rows)[N]) {
    std::vector<E> out;
    for (const auto& r : rows) out.push_back(r.member);
    return out;
}

// Searches the table row by row. A value with no row, such as a number cast to E that matches no
// enumerator, gives "?" and not a null pointer, so the result can be printed directly.
template <class E, size_t N>
const char* nameOf(const MemberRow<E> (&rows)[N], E e) {
    for (const auto& r : rows) {
        if (r.member == e) return r.name;
    }
    return "?";
}

// Row order in these tables is the order of ZnEnumInfo::members(). An enumerator added without a
// row is absent from that list and is named "?".
const MemberRow<ZnLogLevel> kLogLevel[] = {{ZnLogLevel::trace, "trace"}, {ZnLogLevel::debug, "debug"},
                                           {ZnLogLevel::info, "info"},   {ZnLogLevel::warn, "warn"},
                                           {ZnLogLevel::error, "error"}, {ZnLogLevel::critical, "critical"},
                                           {ZnLogLevel::off, "off"}};

const MemberRow<ZnImageFormat> kImageFormat[] = {
    {ZnImageFormat::none, "none"}, {ZnImageFormat::yuy2, "yuy2"}, {ZnImageFormat::uyvy, "uyvy"},
    {ZnImageFormat::nv12, "nv12"}, {ZnImageFormat::mjpg, "mjpg"}, {ZnImageFormat::bgra, "bgra"},
    {ZnImageFormat::bgrx, "bgrx"}, {ZnImageFormat::bgr, "bgr"},   {ZnImageFormat::rgb16, "rgb16"},
    {ZnImageFormat::rgb, "rgb"}};

// These are the enumerator names, not the SDK's spellings: mipiCsi2 here is MIPI_CSI2 in
// znSdkName.
const MemberRow<ZnCameraInterfaceType> kInterfaceType[] = {{ZnCameraInterfaceType::usb, "usb"},
                                                           {ZnCameraInterfaceType::mipiCsi2, "mipiCsi2"},
                                                           {ZnCameraInterfaceType::ethernet, "ethernet"},
                                                           {ZnCameraInterfaceType::unknown, "unknown"}};

const MemberRow<ZnUsbDeviceSpeed> kUsbSpeed[] = {{ZnUsbDeviceSpeed::low, "low"},
                                                 {ZnUsbDeviceSpeed::full, "full"},
                                                 {ZnUsbDeviceSpeed::high, "high"},
                                                 {ZnUsbDeviceSpeed::superSpeed, "superSpeed"},
                                                 {ZnUsbDeviceSpeed::superSpeedPlus, "superSpeedPlus"},
                                                 {ZnUsbDeviceSpeed::unknown, "unknown"}};

const MemberRow<ZnAeModeStatus> kAeMode[] = {{ZnAeModeStatus::manualExp, "manualExp"},
                                             {ZnAeModeStatus::autoExp, "autoExp"},
                                             {ZnAeModeStatus::autoGain, "autoGain"}};

const MemberRow<ZnOspProfileFlag> kOspFlag[] = {{ZnOspProfileFlag::disabled, "disabled"},
                                                {ZnOspProfileFlag::enabled, "enabled"},
                                                {ZnOspProfileFlag::enabledAndSave, "enabledAndSave"}};

const MemberRow<ZnMcuType> kMcu[] = {{ZnMcuType::ti, "ti"},
                                     {ZnMcuType::nxp, "nxp"},
                                     {ZnMcuType::unknown, "unknown"},
                                     {ZnMcuType::none, "none"}};

using Uvc = ZnUvcImageProperties;
const MemberRow<Uvc> kUvc[] = {{Uvc::brightness, "brightness"},
                               {Uvc::contrast, "contrast"},
                               {Uvc::hue, "hue"},
                               {Uvc::saturation, "saturation"},
                               {Uvc::sharpness, "sharpness"},
                               {Uvc::gamma, "gamma"},
                               {Uvc::colorEnable, "colorEnable"},
                               {Uvc::whiteBalance, "whiteBalance"},
                               {Uvc::backlightCompensation, "backlightCompensation"},
                               {Uvc::gain, "gain"},
                               {Uvc::pan, "pan"},
                               {Uvc::tilt, "tilt"},
                               {Uvc::roll, "roll"},
                               {Uvc::zoom, "zoom"},
                               {Uvc::exposure, "exposure"},
                               {Uvc::iris, "iris"},
                               {Uvc::focus, "focus"}};

using Isp = ZnIspImageProperties;
// Several names, such as brightness, pan and zoom, also occur in kUvc, so a name identifies a
// property only together with its enumeration.
const MemberRow<Isp> kIsp[] = {{Isp::brightness, "brightness"},
                               {Isp::contrast, "contrast"},
                               {Isp::saturation, "saturation"},
                               {Isp::whiteBalanceMode, "whiteBalanceMode"},
                               {Isp::whiteBalanceTemperature, "whiteBalanceTemperature"},
                               {Isp::exposureMode, "exposureMode"},
                               {Isp::exposureTime, "exposureTime"},
                               {Isp::exposureMinTime, "exposureMinTime"},
                               {Isp::exposureMaxTime, "exposureMaxTime"},
                               {Isp::exposureGain, "exposureGain"},
                               {Isp::gamma, "gamma"},
                               {Isp::sharpness, "sharpness"},
                               {Isp::backlightCompensation, "backlightCompensation"},
                               {Isp::specialEffectMode, "specialEffectMode"},
                               {Isp::denoise, "denoise"},
                               {Isp::flipMode, "flipMode"},
                               {Isp::pan, "pan"},
                               {Isp::tilt, "tilt"},
                               {Isp::zoom, "zoom"},
                               {Isp::flickMode, "flickMode"},
                               {Isp::jpegQuality, "jpegQuality"},
                               {Isp::triggerMode, "triggerMode"},
                               {Isp::ehdrMode, "ehdrMode"},
                               {Isp::ehdrExposureMinNumber, "ehdrExposureMinNumber"},
                               {Isp::ehdrExposureMaxNumber, "ehdrExposureMaxNumber"},
                               {Isp::ehdrRatioMin, "ehdrRatioMin"},
                               {Isp::ehdrRatioMax, "ehdrRatioMax"}};

// Reads an integer field of a ZnFormat, the type its error text names. The key may be missing,
// which gives 0; a value that is present but not an integer throws with the key in the message.
int requireInt(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    if (!v) return 0;
    auto i = v->integer();
    if (!i)
        throw FormatException(QStringLiteral("ZnFormat: \"%1\" is not an integer").arg(QLatin1String(key)));
    return static_cast<int>(*i);
}

// The counterpart for ZnImuIspu: a missing key gives 0.0, and a value that sdkvalue::asReal cannot
// convert throws.
double requireNumber(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    if (!v) return 0.0;
    auto d = sdkvalue::asReal(*v);
    if (!d)
        throw FormatException(QStringLiteral("ZnImuIspu: \"%1\" is not a number").arg(QLatin1String(key)));
    return *d;
}

// Bytes as character codes; the first zero byte ends the text.
QString textFromBytes(const std::vector<qint64>& bytes) {
    QString out;
    for (qint64 b : bytes) {
        // The mask keeps the low eight bits, so bytes sent as signed numbers work too: -1 becomes
        // 255. Each byte becomes one character of the same code, as in Latin-1; multi-byte UTF-8
        // sequences are not joined.
        const int code = static_cast<int>(b & 0xFF);
        if (code == 0) break;
        out.append(QChar(code));
    }
    return out;
}

// Compares ASCII ranges because QChar::isDigit also accepts the decimal digits of other scripts.
bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

// Defines the four ZnEnumInfo functions of one enumeration. #E makes the type name from the macro
// argument. The list is a function-local static, built on the first call, so the returned
// reference stays valid afterwards. FALLBACK may be an enumerator or std::nullopt, as both convert
// to std::optional<E>.
#define ZV_ZN_ENUM_DEF(E, TABLE, FALLBACK)                                  \
    const char* ZnEnumInfo<E>::typeName() { return #E; }                    \
    const std::vector<E>& ZnEnumInfo<E>::members() {                        \
        static const std::vector<E> m = membersOf(TABLE);                   \
        return m;                                                           \
    }                                                                       \
    const char* ZnEnumInfo<E>::memberName(E e) { return nameOf(TABLE, e); } \
    std::optional<E> ZnEnumInfo<E>::fallback() { return FALLBACK; }

// A reader of fallback() must be ready for nullopt: ZnUsbDeviceSpeed and ZnMcuType give none
// although each has an unknown member.
ZV_ZN_ENUM_DEF(ZnLogLevel, kLogLevel, ZnLogLevel::info)
ZV_ZN_ENUM_DEF(ZnImageFormat, kImageFormat, ZnImageFormat::none)
ZV_ZN_ENUM_DEF(ZnCameraInterfaceType, kInterfaceType, ZnCameraInterfaceType::unknown)
ZV_ZN_ENUM_DEF(ZnUsbDeviceSpeed, kUsbSpeed, std::nullopt)
ZV_ZN_ENUM_DEF(ZnAeModeStatus, kAeMode, std::nullopt)
ZV_ZN_ENUM_DEF(ZnOspProfileFlag, kOspFlag, ZnOspProfileFlag::disabled)
ZV_ZN_ENUM_DEF(ZnMcuType, kMcu, std::nullopt)
ZV_ZN_ENUM_DEF(ZnUvcImageProperties, kUvc, std::nullopt)
ZV_ZN_ENUM_DEF(ZnIspImageProperties, kIsp, std::nullopt)
#undef ZV_ZN_ENUM_DEF

QString znSdkName(ZnCameraInterfaceType t) {
    // Without a default label, a compiler with switch warnings enabled can point out an enumerator
    // that has no case. Values outside the enumeration reach the last return, as unknown does.
    switch (t) {
        case ZnCameraInterfaceType::usb:
            return QStringLiteral("USB");
        case ZnCameraInterfaceType::mipiCsi2:
            return QStringLiteral("MIPI_CSI2");
        case ZnCameraInterfaceType::ethernet:
            return QStringLiteral("ETHERNET");
        case ZnCameraInterfaceType::unknown:
            break;
    }
    return QStringLiteral("UNKNOWN");
}

// Matches the spellings of znSdkName without regard to case: "usb" gives usb and "mipi_csi2" gives
// mipiCsi2. The text is not trimmed. Whatever matches nothing gives unknown, and so does the
// enumerator name "mipiCsi2", because its upper-case form lacks the underscore.
ZnCameraInterfaceType znCameraInterfaceTypeFromString(const QString& text) {
    const QString wanted = text.toUpper();
    for (auto t : znMembers<ZnCameraInterfaceType>()) {
        if (znSdkName(t).toUpper() == wanted) return t;
    }
    return ZnCameraInterfaceType::unknown;
}

QString znDisplayText(ZnUsbDeviceSpeed s) {
    switch (s) {
        case ZnUsbDeviceSpeed::low:
            return QStringLiteral("1.5Mbit/s");
        case ZnUsbDeviceSpeed::full:
            return QStringLiteral("12Mbit/s");
        case ZnUsbDeviceSpeed::high:
            return QStringLiteral("480Mbit/s");
        case ZnUsbDeviceSpeed::superSpeed:
            return QStringLiteral("5Gbit/s");
        case ZnUsbDeviceSpeed::superSpeedPlus:
            return QStringLiteral("10Gbit/s");
        case ZnUsbDeviceSpeed::unknown:
            break;
    }
    // Reached by unknown and by values outside the enumeration, so the caller still gets a speed
    // to display.
    return QStringLiteral("0Gbit/s");
}

QString ZnCameraHandle::toString() const { return QStringLiteral("ZnCameraHandle(%1)").arg(value); }

// An empty map is accepted and gives zero sizes and rate. One field of the wrong type fails the
// whole reading, so no half-filled format is returned.
ZnFormat ZnFormat::fromMap(const EncodableMap& map) {
    ZnFormat f;
    f.mediatypeIdx = requireInt(map, "mediatypeIdx");
    f.width = requireInt(map, "width");
    f.height = requireInt(map, "height");
    f.framerate = requireInt(map, "framerate");
    // A missing "format" key reaches znFromValue as 0.
    f.format = znFromValue<ZnImageFormat>(requireInt(map, "format"));
    return f;
}

QString ZnFormat::toString() const {
    // Each arg() fills the lowest marker left, so 1920, 1080 and 30 make the text begin
    // "ZnFormat(1920x1080@30fps".
    return QStringLiteral("ZnFormat(%1x%2@%3fps, %4)")
        .arg(width)
        .arg(height)
        .arg(framerate)
        .arg(znName(format));
}

ZnImuIspu ZnImuIspu::fromMap(const EncodableMap& map) {
    ZnImuIspu s;
    s.x = requireNumber(map, "x");
    s.y = requireNumber(map, "y");
    s.z = requireNumber(map, "z");
    s.w = requireNumber(map, "w");
    s.yaw = requireNumber(map, "yaw");
    s.pitch = requireNumber(map, "pitch");
    s.roll = requireNumber(map, "roll");
    return s;
}

QString ZnImuIspu::toString() const {
    // One arg() call with seven strings fills the markers in a single pass; this overload takes
    // strings only, hence textForm on each number.
    return QStringLiteral("ZnImuIspu(x: %1, y: %2, z: %3, w: %4, yaw: %5, pitch: %6, roll: %7)")
        .arg(textForm(x), textForm(y), textForm(z), textForm(w), textForm(yaw), textForm(pitch),
             textForm(roll));
}

// Tries the value as a number, then its text as a decimal, and settles for 0. A result of 0 can
// therefore mean a real zero or an unreadable field.
int ZnBootdataHeaderV3::readHeaderInt(const EncodableValue& value) {
    if (auto n = sdkvalue::integerPart(value)) return static_cast<int>(*n);
    return static_cast<int>(sdkvalue::parseDecimal(sdkvalue::textOf(value)).value_or(0));
}

// Accepts three forms: a list of bytes, a text of exactly 32 hex digits with or without 0x, and
// any other text, which is returned trimmed. For example, "0x4142" followed by 28 zeros is 16
// bytes, 0x41, 0x42 and then zeros, and gives "AB".
QString ZnBootdataHeaderV3::decodeLensId(const EncodableValue& value) {
    if (auto items = sdkvalue::listItems(value)) {
        std::vector<qint64> bytes;
        for (const EncodableValue& item : *items) {
            // An item that is neither a number nor decimal text is skipped. Storing a zero for it
            // would end the text at that point in textFromBytes.
            if (auto n = sdkvalue::integerPart(item)) {
                bytes.push_back(*n);
            } else if (auto parsed = sdkvalue::parseDecimal(sdkvalue::textOf(item))) {
                bytes.push_back(*parsed);
            }
        }
        return textFromBytes(bytes);
    }
    QString text = sdkvalue::textOf(value).trimmed();
    if (text.isEmpty()) return text;
    // Works on a copy so that text keeps its prefix: "0x1234" is too short to be decoded and comes
    // back as "0x1234".
    QString digits = text;
    if (digits.size() >= 2 &&
        (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))) {
        digits = digits.mid(2);
    }
    // The length test makes sure the loop below finds 16 full pairs. An id that merely consists of
    // 32 hex digits is decoded as well, since nothing else marks the form.
    if (digits.size() == 32 && std::all_of(digits.begin(), digits.end(), isHexDigit)) {
        std::vector<qint64> bytes;
        // The digits were checked above, so toInt needs no success flag. The pair "4C" gives 76,
        // the letter L.
        for (int i = 0; i < 32; i += 2) bytes.push_back(digits.mid(i, 2).toInt(nullptr, 16));
        return textFromBytes(bytes);
    }
    return text;
}

ZnBootdataHeaderV3 ZnBootdataHeaderV3::fromMap(const EncodableMap& map) {
    // Static so that at() can return a reference that outlives the lambda call; missing keys share
    // this one default value.
    static const EncodableValue kNull;
    auto at = [&](const char* key) -> const EncodableValue& {
        const EncodableValue* v = map.find(key);
        return v ? *v : kNull;
    };
    ZnBootdataHeaderV3 h;
    h.headerVersion = readHeaderInt(at("headerVersion"));
    h.contentOffset = readHeaderInt(at("contentOffset"));
    h.sensorType = readHeaderInt(at("sensorType"));
    h.lensId = decodeLensId(at("lensId"));
    return h;
}

QString ZnBootdataHeaderV3::toString() const {
    // lensId goes in last because each chained arg() scans the text filled so far: an id
    // containing "%2", put in earlier, would be taken for a marker.
    return QStringLiteral(
               "ZnBootdataHeaderV3(headerVersion: %1, contentOffset: %2, sensorType: %3, lensId: %4)")
        .arg(headerVersion)
        .arg(contentOffset)
        .arg(sensorType)
        .arg(lensId);
}

}  // namespace zv
