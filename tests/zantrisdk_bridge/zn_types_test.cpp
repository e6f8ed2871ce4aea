/*
 * Pins down how SDK data becomes C++ values: enumerations with numeric codes and names, and
 * records built from loosely typed maps. The enumeration tests compare whole member lists, lookups
 * by code or text, and text forms. The record tests feed in maps with missing, oddly typed or
 * malformed entries. Formats and IMU samples throw FormatException on a wrong type, while the boot
 * data header falls back to defaults.
 */
#include "zantrisdk/zn_types.h"

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"

namespace zv {
namespace {

// Lists (code, name) pairs in the order znMembers yields them, so a single comparison catches a
// changed code, a renamed, added or lost member and a changed order. E can't be deduced from the
// empty parameter list and has to be named at the call.
template <class E>
std::vector<std::pair<int, QString>> codesAndNames() {
    std::vector<std::pair<int, QString>> out;
    for (E e : znMembers<E>()) out.emplace_back(znValue(e), znName(e));
    return out;
}

using Codes = std::vector<std::pair<int, QString>>;

// The codes are spelled out because a code isn't always the position: the interface type's unknown
// comes last with -1, and the MCU type's unknown is 2, ahead of none.
TEST(ZnEnumerations, MembersCarryTheSdkCodesInOrder) {
    // The parentheses around the braced list are needed: the preprocessor doesn't see braces as
    // grouping and would split the macro arguments at the commas.
    EXPECT_EQ(codesAndNames<ZnLogLevel>(), (Codes{{0, "trace"},
                                                  {1, "debug"},
                                                  {2, "info"},
                                                  {3, "warn"},
                                                  {4, "error"},
                                                  {5, "critical"},
                                                  {6, "off"}}));
    EXPECT_EQ(codesAndNames<ZnImageFormat>(), (Codes{{0, "none"},
                                                     {1, "yuy2"},
                                                     {2, "uyvy"},
                                                     {3, "nv12"},
                                                     {4, "mjpg"},
                                                     {5, "bgra"},
                                                     {6, "bgrx"},
                                                     {7, "bgr"},
                                                     {8, "rgb16"},
                                                     {9, "rgb"}}));
    EXPECT_EQ(codesAndNames<ZnCameraInterfaceType>(),
              (Codes{{0, "usb"}, {1, "mipiCsi2"}, {2, "ethernet"}, {-1, "unknown"}}));
    EXPECT_EQ(
        codesAndNames<ZnUsbDeviceSpeed>(),
        (Codes{
            {0, "low"}, {1, "full"}, {2, "high"}, {3, "superSpeed"}, {4, "superSpeedPlus"}, {5, "unknown"}}));
    EXPECT_EQ(codesAndNames<ZnAeModeStatus>(), (Codes{{0, "manualExp"}, {1, "autoExp"}, {2, "autoGain"}}));
    EXPECT_EQ(codesAndNames<ZnOspProfileFlag>(),
              (Codes{{0, "disabled"}, {1, "enabled"}, {2, "enabledAndSave"}}));
    EXPECT_EQ(codesAndNames<ZnMcuType>(), (Codes{{0, "ti"}, {1, "nxp"}, {2, "unknown"}, {3, "none"}}));
}

// The position in each list is the expected code, so inserting or moving a name shifts the codes
// after it. UVC runs from 0 (brightness) to 16 (focus), ISP from 0 (brightness) to 26
// (ehdrRatioMax). A shared name needn't share its code: gamma is 5 for UVC and 10 for ISP.
TEST(ZnEnumerations, PropertyIdentifiersAreNumberedFromZeroWithoutGaps) {
    const QStringList uvc = {"brightness",  "contrast",     "hue",
                             "saturation",  "sharpness",    "gamma",
                             "colorEnable", "whiteBalance", "backlightCompensation",
                             "gain",        "pan",          "tilt",
                             "roll",        "zoom",         "exposure",
                             "iris",        "focus"};
    const QStringList isp = {"brightness",
                             "contrast",
                             "saturation",
                             "whiteBalanceMode",
                             "whiteBalanceTemperature",
                             "exposureMode",
                             "exposureTime",
                             "exposureMinTime",
                             "exposureMaxTime",
                             "exposureGain",
                             "gamma",
                             "sharpness",
                             "backlightCompensation",
                             "specialEffectMode",
                             "denoise",
                             "flipMode",
                             "pan",
                             "tilt",
                             "zoom",
                             "flickMode",
                             "jpegQuality",
                             "triggerMode",
                             "ehdrMode",
                             "ehdrExposureMinNumber",
                             "ehdrExposureMaxNumber",
                             "ehdrRatioMin",
                             "ehdrRatioMax"};
    Codes expectUvc, expectIsp;
    for (int i = 0; i < uvc.size(); ++i) expectUvc.emplace_back(i, uvc[i]);
    for (int i = 0; i < isp.size(); ++i) expectIsp.emplace_back(i, isp[i]);
    EXPECT_EQ(codesAndNames<ZnUvcImageProperties>(), expectUvc);
    EXPECT_EQ(codesAndNames<ZnIspImageProperties>(), expectIsp);
}

// The fallback for an unknown code differs per enumeration: none for the image format, disabled
// for the profile flag, but info (code 2) for the log level, which isn't its first member.
// znTryFromValue returns nullopt instead, so a caller can tell an unknown code from a real one.
TEST(ZnEnumerations, LookupsFallBackToTheirDefaults) {
    EXPECT_EQ(znFromValue<ZnImageFormat>(12), ZnImageFormat::none);
    EXPECT_EQ(znFromValue<ZnImageFormat>(4), ZnImageFormat::mjpg);
    EXPECT_EQ(znFromValue<ZnLogLevel>(-1), ZnLogLevel::info);
    EXPECT_EQ(znFromValue<ZnLogLevel>(5), ZnLogLevel::critical);
    EXPECT_EQ(znFromValue<ZnOspProfileFlag>(7), ZnOspProfileFlag::disabled);
    EXPECT_EQ(znFromValue<ZnOspProfileFlag>(2), ZnOspProfileFlag::enabledAndSave);
    EXPECT_EQ(znTryFromValue<ZnMcuType>(9), std::nullopt);
}

TEST(ZnEnumerations, InterfaceTypeFromSdkText) {
    // Case is ignored but blanks aren't trimmed: "ethernet " with its trailing blank ends up as
    // unknown, as do empty and unrecognised texts.
    const std::vector<std::pair<QString, ZnCameraInterfaceType>> cases = {
        {"usb", ZnCameraInterfaceType::usb},
        {"Usb", ZnCameraInterfaceType::usb},
        {"USB", ZnCameraInterfaceType::usb},
        {"mipi_csi2", ZnCameraInterfaceType::mipiCsi2},
        {"ETHERNET", ZnCameraInterfaceType::ethernet},
        {"ethernet ", ZnCameraInterfaceType::unknown},
        {"Unknown Interface", ZnCameraInterfaceType::unknown},
        {"", ZnCameraInterfaceType::unknown},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(znCameraInterfaceTypeFromString(text), expected) << text.toStdString();
    }
    EXPECT_EQ(znSdkName(ZnCameraInterfaceType::mipiCsi2), "MIPI_CSI2");
}

TEST(ZnEnumerations, TextForms) {
    EXPECT_EQ(znDebugText(ZnLogLevel::info), "ZnLogLevel.info");
    EXPECT_EQ(znDebugText(ZnCameraInterfaceType::mipiCsi2), "ZnCameraInterfaceType.mipiCsi2");
    const std::vector<std::pair<ZnUsbDeviceSpeed, QString>> speeds = {
        {ZnUsbDeviceSpeed::low, "1.5Mbit/s"},           {ZnUsbDeviceSpeed::full, "12Mbit/s"},
        {ZnUsbDeviceSpeed::high, "480Mbit/s"},          {ZnUsbDeviceSpeed::superSpeed, "5Gbit/s"},
        {ZnUsbDeviceSpeed::superSpeedPlus, "10Gbit/s"}, {ZnUsbDeviceSpeed::unknown, "0Gbit/s"}};
    for (const auto& [speed, text] : speeds) EXPECT_EQ(znDisplayText(speed), text);
}

TEST(ZnRecords, HandleEqualityValidityAndText) {
    EXPECT_EQ((ZnCameraHandle{3}), (ZnCameraHandle{3}));
    EXPECT_NE((ZnCameraHandle{3}), (ZnCameraHandle{4}));
    EXPECT_EQ((ZnCameraHandle{12}).toString(), "ZnCameraHandle(12)");
    // Validity depends on the sign: 0 is still a valid handle, -3 isn't.
    EXPECT_TRUE((ZnCameraHandle{0}).isValid());
    EXPECT_FALSE((ZnCameraHandle{-3}).isValid());
}

TEST(ZnRecords, FormatFromMap) {
    const ZnFormat f = ZnFormat::fromMap(EncodableMap{
        {"mediatypeIdx", 2}, {"width", 1920}, {"height", 1080}, {"framerate", int64_t(30)}, {"format", 1}});
    EXPECT_EQ(f, (ZnFormat{2, 1920, 1080, 30, ZnImageFormat::yuy2}));
    EXPECT_EQ(f.toString(), "ZnFormat(1920x1080@30fps, yuy2)");

    // Absent keys become 0 or none, and the unknown format code 42 becomes none too. A value that
    // is present with the wrong type throws: neither the double 1920.0 nor the text "1080" is
    // converted to an integer.
    EXPECT_EQ(ZnFormat::fromMap(EncodableMap{}), (ZnFormat{0, 0, 0, 0, ZnImageFormat::none}));
    EXPECT_EQ(ZnFormat::fromMap(EncodableMap{{"format", 42}}).format, ZnImageFormat::none);
    EXPECT_THROW(ZnFormat::fromMap(EncodableMap{{"width", 1920.0}}), FormatException);
    EXPECT_THROW(ZnFormat::fromMap(EncodableMap{{"height", "1080"}}), FormatException);
}

TEST(ZnRecords, ImuSampleFromMap) {
    // z is left out and becomes 0.0; the integers for y and pitch are widened to doubles, hence
    // 1.0 and -10.0 below. Numeric text such as "0.5" throws.
    const ZnImuIspu s = ZnImuIspu::fromMap(EncodableMap{
        {"x", 0.5}, {"y", 1}, {"w", -0.25}, {"yaw", 90.0}, {"pitch", int64_t(-10)}, {"roll", 1.5}});
    EXPECT_EQ(s, (ZnImuIspu{0.5, 1.0, 0.0, -0.25, 90.0, -10.0, 1.5}));
    EXPECT_EQ(s.toString(),
              "ZnImuIspu(x: 0.5, y: 1.0, z: 0.0, w: -0.25, yaw: 90.0, pitch: -10.0, roll: 1.5)");
    EXPECT_THROW(ZnImuIspu::fromMap(EncodableMap{{"x", "0.5"}}), FormatException);
}

TEST(ZnRecords, BootdataHeaderFields) {
    // This record is lenient: " 64 " is trimmed and parsed to 64, 7.9 is cut to 7 and the extra
    // key vendor is ignored.
    const ZnBootdataHeaderV3 h = ZnBootdataHeaderV3::fromMap(EncodableMap{{"headerVersion", 3},
                                                                          {"contentOffset", " 64 "},
                                                                          {"sensorType", 7.9},
                                                                          {"lensId", "LENS"},
                                                                          {"vendor", "extra"}});
    EXPECT_EQ(h, (ZnBootdataHeaderV3{3, 64, 7, "LENS"}));
    EXPECT_EQ(h.toString(),
              "ZnBootdataHeaderV3(headerVersion: 3, contentOffset: 64, sensorType: 7, lensId: LENS)");
    // Text that isn't a number and a boolean both count as 0 instead of throwing; the missing keys
    // give 0 and an empty lens id.
    EXPECT_EQ(ZnBootdataHeaderV3::fromMap(EncodableMap{{"headerVersion", "x3"}, {"sensorType", true}}),
              (ZnBootdataHeaderV3{0, 0, 0, ""}));
}

TEST(ZnRecords, LensIdDecoding) {
    // Eight hex digits for the four letters plus 24 zeros make 32 digits, or 16 bytes. The first
    // zero byte ends the text, so LENS remains.
    const std::string lensHex = "4c454e53" + std::string(24, '0');
    // A lens id may come as a byte list, a hex dump or plain text. List numbers keep their low 8
    // bits (256 + 65 gives 65, an A; 66.7 is cut to 66, a B), and a zero ends the text, so the 65
    // or 67 after it is dropped. Text is taken as a dump when it has the full 32 hex digits, with
    // or without 0x; 31 digits or "0x12" stay as they are, prefix included.
    const struct {
        const char* name;
        EncodableValue value;
        QString expected;
    } cases[] = {
        {"byte list", EncodableList{76, 69, 78, 83, 0, 0, 0, 0}, "LENS"},
        {"typed byte list", std::vector<uint8_t>{76, 69, 78, 83, 0, 65}, "LENS"},
        {"hex dump", lensHex, "LENS"},
        {"hex dump with 0x", "0x" + lensHex, "LENS"},
        {"hex dump with 0X and blanks", "  0X" + lensHex + " ", "LENS"},
        {"short 0x text kept", "0x12", "0x12"},
        {"mixed list", EncodableList{65, "66", "x", 0, 67}, "AB"},
        {"low 8 bits", EncodableList{256 + 65, 66.7}, "AB"},
        {"number", 12345, "12345"},
        {"text trimmed", "  L-01 ", "L-01"},
        {"31 hex digits stay text", std::string(31, 'a'), QString(31, QLatin1Char('a'))},
        {"non-hex 32 characters stay text", std::string(32, 'g'), QString(32, QLatin1Char('g'))},
        {"null", EncodableValue(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZnBootdataHeaderV3::decodeLensId(c.value), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zv
