/*
 * Checks how a chosen resolution or frame rate becomes one of the formats a camera offers, and
 * what is then sent to the camera. The first group calls the selector's static functions on
 * hand-built format lists. The fixture group runs use case, repository, data source and HTTP
 * client together against a simulated camera, so a successful choice ends as a PUT whose route and
 * body the camera has recorded. A choice that no format satisfies must end in a validation
 * exception before a request goes out, while a refusal by the camera must surface as the
 * repository's own exception.
 */
#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/usecases/bralix_format_selector.h"
#include "features/bralix/domain/usecases/update_codec_usecase.h"
#include "features/bralix/domain/usecases/update_framerate_usecase.h"
#include "features/bralix/domain/usecases/update_resolution_usecase.h"
#include "support/bralix_camera_rig.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using Formats = QList<BralixStreamFormat>;
using Selector = BralixFormatSelector;

// The name comes last here so that it can have a default, but it is the first member of the
// format, so the braces reorder the arguments.
BralixStreamFormat fmt(int w, int h, int fps, QString name = "NV12") { return {name, w, h, fps}; }

// 60 is offered at 1920x1080 alone, and 30 stands before 60 there. A selector that took the first
// format of a size would therefore differ from one that takes the highest rate.
const Formats kCameraFormats{fmt(1920, 1080, 30), fmt(1920, 1080, 60), fmt(1280, 720, 30)};

// Formats that differ in frame rate alone share one key, so 1920x1080 at 30 and at 60 gives a
// single entry. Sorting looks at the width only and must be stable: 1280x720 stays before 1280x960
// because it came first.
TEST(BralixFormatSelector, ResolutionsAreUniqueAndWidestFirst) {
    struct Case {
        const char* name;
        Formats formats;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"duplicates dropped",
         {fmt(640, 480, 30), fmt(1920, 1080, 30), fmt(1280, 720, 30), fmt(1920, 1080, 60)},
         {"1920x1080", "1280x720", "640x480"}},
        {"equal widths keep their order",
         {fmt(1280, 720, 30), fmt(1280, 960, 30), fmt(1280, 720, 60)},
         {"1280x720", "1280x960"}},
        // A width that is not a whole number counts as 0.
        {"negative width last", {fmt(-5, 480, 30), fmt(640, 480, 30)}, {"640x480", "-5x480"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Selector::getAvailableResolutions(c.formats), c.keys);
    }
}

// The rate 30 occurs twice at 1920x1080, under two format names, and is listed once. The 25
// belongs to 1280x720 and must not leak in.
TEST(BralixFormatSelector, FrameRatesAtOneSizeAreUniqueAndHighestFirst) {
    const Formats formats{fmt(1920, 1080, 30), fmt(1280, 720, 25), fmt(1920, 1080, 60),
                          fmt(1920, 1080, 30, "MJPG"), fmt(1920, 1080, 15)};
    // The height is passed before the width. Both are plain integers, so the compiler does not
    // notice when they are swapped.
    EXPECT_EQ(Selector::getAvailableFramerates(formats, 1080, 1920), (QList<int>{60, 30, 15}));
    EXPECT_EQ(Selector::getAvailableFramerates(formats, 1920, 1080),
              QList<int>{});  // width and height as given
}

// Signs, blanks, a capital X and a third part are all refused. 2147483647 is the largest 32-bit
// int and still parses, while 2147483648, one more, must give no value.
TEST(BralixFormatSelector, ParseResolutionTakesExactlyTwoWholeNumbers) {
    const std::vector<std::pair<QString, std::optional<BralixResolution>>> cases{
        {"1920x1080", BralixResolution{1920, 1080}},
        {"0x0", BralixResolution{0, 0}},
        {"2147483647x1", BralixResolution{2147483647, 1}},
        {"1920x1080x2", std::nullopt},
        {"1920", std::nullopt},
        {"axb", std::nullopt},
        {"1920x99999999999", std::nullopt},  // not a wrapped number
        {"2147483648x1", std::nullopt},
        {"1920 x 1080", std::nullopt},
        {"-1920x1080", std::nullopt},
        {"1920X1080", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key.toStdString());
        // Comparing optionals keeps a refused key apart from the key 0x0, which is a valid
        // resolution of zeros.
        EXPECT_EQ(Selector::parseResolution(key), expected);
    }
}

// The current rate is kept if the new size offers it, otherwise the highest rate there is taken,
// and list order settles ties. With a current rate of 25 and the rates 30, 60 and 60, nothing
// matches 25, so the first 60, named B, is chosen.
TEST(BralixFormatSelector, FormatForAResolutionKeepsTheFrameRateWhereOffered) {
    struct Case {
        const char* name;
        Formats formats;
        int width, height;
        std::optional<int> current;
        std::optional<BralixStreamFormat> expected;
    };
    const std::vector<Case> cases{
        {"60 has no 1280x720: the highest there", kCameraFormats, 1280, 720, 60, fmt(1280, 720, 30)},
        {"back with 30", kCameraFormats, 1920, 1080, 30, fmt(1920, 1080, 30)},
        {"no current rate: the highest", kCameraFormats, 1920, 1080, std::nullopt, fmt(1920, 1080, 60)},
        {"first of equal highest",
         {fmt(1280, 720, 30, "A"), fmt(1280, 720, 60, "B"), fmt(1280, 720, 60, "C")},
         1280,
         720,
         25,
         fmt(1280, 720, 60, "B")},
        {"first with the current rate",
         {fmt(1280, 720, 60, "A"), fmt(1280, 720, 30, "B"), fmt(1280, 720, 30, "C")},
         1280,
         720,
         30,
         fmt(1280, 720, 30, "B")},
        {"size not offered", kCameraFormats, 640, 480, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments run height, current rate, width, unlike the order in the table rows.
        EXPECT_EQ(Selector::selectFormatForResolution(c.formats, c.height, c.current, c.width), c.expected);
    }
    EXPECT_EQ(Selector::findExactFormat(kCameraFormats, 60, 1080, 1920), fmt(1920, 1080, 60));
    // An exact lookup does not fall back to another rate: 1280x720 exists at 30, yet asking for 60
    // gives nothing.
    EXPECT_EQ(Selector::findExactFormat(kCameraFormats, 60, 720, 1280), std::nullopt);
}

// The update use cases against the simulated camera: what they send, and what they refuse to send.
class BralixFormatUpdateTest : public ::testing::Test {
protected:
    // A failed assertion here makes the test body be skipped, so the tests can dereference the
    // device without a check. The device is built after the rig has started because it takes its
    // address and port from the camera.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        device.emplace(BralixEntityFields{.ip = camera->address(), .port = camera->httpPort()});
    }

    // Route and body are joined into one text per request, in the order of the camera's record, so
    // one comparison covers count, order, path and JSON.
    QStringList sent() const {
        QStringList out;
        for (const auto& r : camera->requests()) out << r.route + " " + QString::fromUtf8(r.body);
        return out;
    }

    // The rig must stay declared before the camera pointer, since members are initialised in
    // declaration order and the pointer is fetched from the rig. The same holds for the repository
    // and the use cases built on it.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    std::optional<BralixEntity> device;
    std::shared_ptr<BralixRepository> repository = std::make_shared<BralixRepositoryImpl>(
        std::make_shared<BralixRemoteDataSourceImpl>(std::make_shared<HttpClient>()));
    UpdateResolutionUseCase updateResolution{repository};
    UpdateFramerateUseCase updateFramerate{repository};
    UpdateCodecUseCase updateCodec{repository};
};

TEST_F(BralixFormatUpdateTest, ResolutionChangeKeepsOrAdjustsTheFrameRate) {
    // The current rate of 60 does not exist at 1280x720, so the request must carry 30. The next
    // call goes back with 30 and stays at 30, although 60 is available there.
    EXPECT_EQ(await(updateResolution(kCameraFormats, *device, 60, "1280x720")), fmt(1280, 720, 30));
    EXPECT_EQ(await(updateResolution(kCameraFormats, *device, 30, "1920x1080")), fmt(1920, 1080, 30));
    EXPECT_EQ(
        sent(),
        QStringList({R"(PUT /stream/format {"format":"NV12","width":1280,"height":720,"framerate":30})",
                     R"(PUT /stream/format {"format":"NV12","width":1920,"height":1080,"framerate":30})"}));
    EXPECT_EQ(camera->state().selectedFormat, (bralixsim::StreamFormat{"NV12", 1920, 1080, 30}));
}

// The size comes from the current format and only the rate changes. The codec call takes no format
// list, so its name goes into the body as given.
TEST_F(BralixFormatUpdateTest, FrameRateChangeAtTheCurrentSize) {
    EXPECT_EQ(await(updateFramerate(kCameraFormats, *device, fmt(1920, 1080, 30), 60)), fmt(1920, 1080, 60));
    EXPECT_EQ(
        sent(),
        QStringList({R"(PUT /stream/format {"format":"NV12","width":1920,"height":1080,"framerate":60})"}));
    await(updateCodec(*device, "mjpeg"));
    EXPECT_EQ(sent().last(), R"(PUT /stream/codec {"codec":"mjpeg"})");
    EXPECT_EQ(camera->state().selectedCodec, "mjpeg");
}

TEST_F(BralixFormatUpdateTest, RequestsNoFormatCannotSatisfyAreRefusedWithoutARequest) {
    struct Case {
        const char* name;
        // The call is stored instead of run, so that its exception arises inside failureOf and not
        // while the table is built.
        std::function<void()> call;
        QString message;
    };
    const std::vector<Case> cases{
        {"resolution, no formats", [&] { await(updateResolution({}, *device, 30, "1920x1080")); },
         "No formats available"},
        {"resolution, bad key",
         [&] { await(updateResolution(kCameraFormats, *device, 30, "1920x99999999999")); },
         "Invalid resolution format"},
        {"resolution not offered", [&] { await(updateResolution(kCameraFormats, *device, 30, "640x480")); },
         "No format found for resolution 640x480"},
        {"frame rate, no formats", [&] { await(updateFramerate({}, *device, fmt(1920, 1080, 30), 60)); },
         "No formats available"},
        {"frame rate not offered at the size",
         [&] { await(updateFramerate(kCameraFormats, *device, fmt(1920, 1080, 30), 25)); },
         "No format found for framerate 25 at 1920 x 1080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = as<BralixValidationException>(failureOf(c.call));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->message(), c.message);
        // The refusal comes from the use case's own check, so there is no underlying failure to
        // carry along.
        EXPECT_FALSE(e->cause());
    }
    // One look after the loop covers every case, because the camera's record is not cleared in
    // between.
    EXPECT_TRUE(camera->requests().isEmpty());
}

TEST_F(BralixFormatUpdateTest, TheRepositorysFailurePassesThrough) {
    bralixsim::HttpFault refused;
    // The chosen size is valid, so the request does go out and the failure starts at the camera.
    // It must arrive as a stream exception, not as the validation exception of the cases above.
    refused.status = 400;
    camera->setFault("PUT /stream/format", refused);
    const auto e = as<BralixStreamException>(
        failureOf([&] { await(updateResolution(kCameraFormats, *device, 30, "1280x720")); }));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), "Failed to update Bralix stream format");
}

}  // namespace
}  // namespace zv::test
