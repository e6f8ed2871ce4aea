/*
 * Checks how camera formats are loaded, ranked, listed and picked, mostly with tables of cases run
 * through pure functions. One selector picks the format to begin with, the other serves a panel
 * where format, resolution and frame rate are chosen by their texts. Results are format indexes,
 * or nothing when no entry fits. Only the last test needs the fake SDK, to follow raw maps through
 * the gateway into format entities.
 */
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/domain/entities/local_camera_image_format.h"
#include "features/local_camera/domain/entities/preferred_stream_format.h"
#include "features/local_camera/domain/services/local_camera_format_selector.h"
#include "features/local_camera/domain/services/local_camera_streaming_format_selector.h"
#include "local_camera_gateway/gateway_fixture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using F = ZnImageFormat;

// Entry with its index, pixel format, size and frame rate.
LocalCameraFormatEntity e(int index, F format, int w, int h, int fps) {
    // The first two fields are the position in the list and the SDK's media type index; both get
    // the same number here. The lists below number their entries from 0 in order, so an expected
    // result can be read as a position.
    return {index, index, w, h, fps, format};
}

// Two MJPG sizes both reach 60 fps, so rate alone cannot decide between entries 2 and 3.
const QList<LocalCameraFormatEntity> kMixed{
    e(0, F::nv12, 1280, 720, 30),
    e(1, F::mjpg, 1920, 1080, 30),
    e(2, F::mjpg, 1920, 1080, 60),
    e(3, F::mjpg, 1280, 720, 60),
};

TEST(LocalCameraFormatSelectorTest, InitialFormatIndex) {
    struct Case {
        const char* label;
        QList<LocalCameraFormatEntity> formats;
        PreferredStreamFormat preferred;
        std::optional<int> expected;
    };
    // The first entry in the preferred format, or else the first supported one, or else the first
    // of all, fixes format and size; among entries matching both, the highest rate wins. With
    // `kMixed` and mjpg, entry 1 fixes 1920 x 1080, and entry 2 beats it with 60 fps against 30.
    // In the unsupported case entry 0 fixes BGR at 640 x 480, so the faster entries 1 and 3 do not
    // count and entry 2 wins.
    const std::vector<Case> cases{
        {"preferred format at its first resolution, highest rate", kMixed, PreferredStreamFormat::mjpg, 2},
        {"no preferred entry: first supported entry", kMixed, PreferredStreamFormat::yuy2, 0},
        {"preferred entry later in the list", kMixed, PreferredStreamFormat::nv12, 0},
        {"empty list", {}, PreferredStreamFormat::mjpg, std::nullopt},
        {"only unsupported: best of the first entry's format and size",
         {e(0, F::bgr, 640, 480, 15), e(1, F::rgb, 640, 480, 60), e(2, F::bgr, 640, 480, 30),
          e(3, F::bgr, 320, 240, 90)},
         PreferredStreamFormat::mjpg,
         2},
        {"identical entries: lower index wins",
         {e(0, F::yuy2, 640, 480, 30), e(1, F::yuy2, 640, 480, 30)},
         PreferredStreamFormat::yuy2,
         0},
        {"unsupported leading entry is skipped as anchor",
         {e(0, F::bgra, 1920, 1080, 60), e(1, F::uyvy, 1920, 1080, 30)},
         PreferredStreamFormat::mjpg,
         1},
        {"other resolutions of the format do not compete",
         {e(0, F::yuy2, 640, 480, 15), e(1, F::yuy2, 1920, 1080, 60), e(2, F::yuy2, 640, 480, 30)},
         PreferredStreamFormat::yuy2,
         2},
    };
    const LocalCameraFormatSelector selector;
    for (const auto& c : cases) {
        EXPECT_EQ(selector.selectInitialFormatIndex(c.formats, c.preferred), c.expected) << c.label;
    }
}

TEST(LocalCameraFormatSelectorTest, RankingPutsSupportedThenFasterThenEarlier) {
    const QList<LocalCameraFormatEntity> formats{e(0, F::bgr, 640, 480, 120), e(1, F::yuy2, 640, 480, 30),
                                                 e(2, F::nv12, 1280, 720, 60), e(3, F::mjpg, 640, 480, 30)};
    QList<int> order;
    for (const auto& f : rankLocalCameraFormats(formats)) order.append(f.formatIndex);
    // Entry 2 leads with 60 fps, 1 and 3 tie at 30 and keep their order, and 0 comes last despite
    // its 120 fps because BGR is unsupported.
    EXPECT_EQ(order, (QList<int>{2, 1, 3, 0}));
}

// Entries 4 and 8 differ just in their index, which sets up the ties and duplicates tested below.
// Entry 7 is the one unsupported format.
const QList<LocalCameraFormatEntity> kPanel{
    e(0, F::yuy2, 1920, 1080, 30), e(1, F::yuy2, 640, 480, 30),   e(2, F::yuy2, 1920, 1080, 5),
    e(3, F::yuy2, 1280, 720, 10),  e(4, F::mjpg, 1920, 1080, 60), e(5, F::mjpg, 1920, 1080, 30),
    e(6, F::nv12, 640, 480, 30),   e(7, F::bgr, 2560, 1440, 30),  e(8, F::mjpg, 1920, 1080, 60),
};

TEST(LocalCameraStreamingFormatSelectorTest, ListsForThePanel) {
    const LocalCameraStreamingFormatSelector s;
    // BGR is left out as unsupported, and each name appears once. The order is not that of the
    // list, which would put YUY2 first.
    EXPECT_EQ(s.availableFormats(kPanel), (QStringList{"MJPG", "NV12", "YUY2"}));
    // Sorted by size and not as text, which would put "1280 x 720" first. Entries 0 and 2 share a
    // size that is listed once.
    EXPECT_EQ(s.resolutionsForFormat(QStringLiteral("YUY2"), kPanel),
              (QStringList{"640 x 480", "1280 x 720", "1920 x 1080"}));
    // An unsupported format gets no resolutions, although entry 7 has one.
    EXPECT_EQ(s.resolutionsForFormat(QStringLiteral("BGR"), kPanel), QStringList{});
    EXPECT_EQ(
        s.frameratesForFormatAndResolution(QStringLiteral("YUY2"), kPanel, QStringLiteral("1920 x 1080")),
        (QList<int>{30, 5}));
    // Rates run from high to low, and the 60 fps of entries 4 and 8 is offered once.
    EXPECT_EQ(
        s.frameratesForFormatAndResolution(QStringLiteral("MJPG"), kPanel, QStringLiteral("1920 x 1080")),
        (QList<int>{60, 30}));
    EXPECT_TRUE(s.frameratesForFormatAndResolution(QStringLiteral("NV12"), kPanel, QStringLiteral("1 x 1"))
                    .isEmpty());
}

TEST(LocalCameraStreamingFormatSelectorTest, Selection) {
    const LocalCameraStreamingFormatSelector s;
    struct Case {
        const char* label;
        // Worked out while the table is being built, so the loop at the end merely compares.
        std::optional<int> got;
        std::optional<int> expected;
    };
    // `selectByFormat` falls back to other sizes when the current one is missing, while
    // `selectByResolution` and `selectByFramerate` give nothing. For YUY2 at 2560 x 1440, entries
    // 0 and 1 tie at 30 fps and the lower index wins. BGR can be selected by text even though the
    // panel lists leave it out. Mind the argument order: `selectByFramerate` takes the resolution
    // before the list, the others after it.
    const std::vector<Case> cases{
        {"format keeps the current resolution",
         s.selectByFormat(QStringLiteral("YUY2"), kPanel, QStringLiteral("1920 x 1080")), 0},
        {"format lacking the current resolution: its best entry overall",
         s.selectByFormat(QStringLiteral("NV12"), kPanel, QStringLiteral("1920 x 1080")), 6},
        {"format lacking the resolution, several sizes: highest rate wins",
         s.selectByFormat(QStringLiteral("YUY2"), kPanel, QStringLiteral("2560 x 1440")), 0},
        {"unknown format", s.selectByFormat(QStringLiteral("H264"), kPanel, QStringLiteral("640 x 480")),
         std::nullopt},
        {"unsupported format is still selectable by text",
         s.selectByFormat(QStringLiteral("BGR"), kPanel, QStringLiteral("640 x 480")), 7},
        {"resolution: highest rate, lower index on a tie",
         s.selectByResolution(QStringLiteral("MJPG"), kPanel, QStringLiteral("1920 x 1080")), 4},
        {"resolution missing",
         s.selectByResolution(QStringLiteral("MJPG"), kPanel, QStringLiteral("640 x 480")), std::nullopt},
        {"frame rate: lowest index of equal entries",
         s.selectByFramerate(QStringLiteral("MJPG"), QStringLiteral("1920 x 1080"), kPanel, 60), 4},
        {"frame rate missing",
         s.selectByFramerate(QStringLiteral("MJPG"), QStringLiteral("1920 x 1080"), kPanel, 15),
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

TEST(LocalCameraFormatEntityTest, DerivedTexts) {
    struct Case {
        F format;
        QString displayName;
        bool supported;
    };
    // Unsupported formats still have a display name, so a name alone does not mean that a format
    // can be used.
    const std::vector<Case> cases{
        {F::none, "NONE", false},   {F::yuy2, "YUY2", true}, {F::uyvy, "UYVY", true},
        {F::nv12, "NV12", true},    {F::mjpg, "MJPG", true}, {F::bgra, "BGRA", false},
        {F::rgb16, "RGB16", false}, {F::rgb, "RGB", false},
    };
    for (const auto& c : cases) {
        const LocalCameraFormatEntity entity{0, 0, 1920, 1080, 30, c.format};
        EXPECT_EQ(entity.formatDisplayName(), c.displayName);
        EXPECT_EQ(entity.isSupported(), c.supported) << c.displayName.toStdString();
    }
    EXPECT_EQ(e(0, F::yuy2, 1920, 1080, 30).resolutionString(), QStringLiteral("1920 x 1080"));
}

TEST(LocalCameraImageFormatTest, FromValueAndText) {
    // The values 0, 11 and -1 lie just outside the known range of 1 to 10 and must map to
    // `unknown` and not fail.
    const std::vector<std::pair<int, LocalCameraImageFormat>> cases{
        {1, LocalCameraImageFormat::yuy2},     {4, LocalCameraImageFormat::mjpg},
        {9, LocalCameraImageFormat::rgb},      {10, LocalCameraImageFormat::rgba},
        {0, LocalCameraImageFormat::unknown},  {11, LocalCameraImageFormat::unknown},
        {-1, LocalCameraImageFormat::unknown},
    };
    for (const auto& [value, format] : cases)
        EXPECT_EQ(localCameraImageFormatFromValue(value), format) << value;
    // Codes 1 to 9 are the SDK's own.
    for (int v = 1; v <= 9; ++v) {
        // Compares names and not numbers, so reordering either enum without the other is caught.
        // Code 10, `rgba`, is outside this loop because it goes beyond the SDK's codes.
        EXPECT_EQ(localCameraImageFormatName(localCameraImageFormatFromValue(v)),
                  znName(znFromValue<ZnImageFormat>(v)));
    }
    EXPECT_EQ(localCameraImageFormatText(LocalCameraImageFormat::rgba),
              QStringLiteral("LocalCameraImageFormat.rgba"));
}

TEST(PreferredStreamFormatTest, DisplayNamesRoundTripExactly) {
    // Matching is exact, including case. This display name is "MJPEG", while the image format
    // calls itself "MJPG", so the two texts cannot stand in for each other.
    const std::vector<std::pair<QString, std::optional<PreferredStreamFormat>>> cases{
        {"YUY2", PreferredStreamFormat::yuy2},
        {"UYVY", PreferredStreamFormat::uyvy},
        {"NV12", PreferredStreamFormat::nv12},
        {"MJPEG", PreferredStreamFormat::mjpg},
        {"mjpeg", std::nullopt},
        {"MJPG", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(preferredStreamFormatFromDisplayName(text), format) << text.toStdString();
    }
    EXPECT_EQ(preferredStreamFormatImageFormat(PreferredStreamFormat::mjpg), F::mjpg);
    EXPECT_EQ(preferredStreamFormatImageFormat(PreferredStreamFormat::uyvy), F::uyvy);
    EXPECT_EQ(preferredStreamFormatText(PreferredStreamFormat::mjpg),
              QStringLiteral("PreferredStreamFormat.mjpg"));
}

using FormatListTest = test::SdkTest;

TEST_F(FormatListTest, LoadedListKeepsTheSdksOrderAndPositions) {
    // The second map has no "mediatypeIdx", to show that a missing entry is read as 0.
    sdk->formatMaps = {
        EncodableMap{{EncodableValue("mediatypeIdx"), EncodableValue(7)},
                     {EncodableValue("width"), EncodableValue(640)},
                     {EncodableValue("height"), EncodableValue(480)},
                     {EncodableValue("framerate"), EncodableValue(30)},
                     {EncodableValue("format"), EncodableValue(4)}},
        EncodableMap{{EncodableValue("width"), EncodableValue(1920)},
                     {EncodableValue("height"), EncodableValue(1080)},
                     {EncodableValue("framerate"), EncodableValue(60)},
                     {EncodableValue("format"), EncodableValue(7)}},
    };
    QuorbelDeviceDatasourceImpl gateway;
    const auto formats = test::await(loadLocalCameraFormats(gateway, ZnCameraHandle{3}));
    ASSERT_EQ(formats.size(), 2);
    // The leading 0 is the position in the SDK's list and the 7 is its media type index. Format
    // code 4 becomes mjpg.
    EXPECT_EQ(formats[0], (LocalCameraFormatEntity{0, 7, 640, 480, 30, F::mjpg}));
    // Code 7 becomes bgr, and the entry is kept although that format is unsupported: loading does
    // not filter.
    EXPECT_EQ(formats[1], (LocalCameraFormatEntity{1, 0, 1920, 1080, 60, F::bgr}));
    // Uses `contains` because the gateway's constructor has recorded a call of its own.
    EXPECT_TRUE(sdk->calls.contains(QStringLiteral("getFormatList(3)")));
}

}  // namespace
}  // namespace zv
