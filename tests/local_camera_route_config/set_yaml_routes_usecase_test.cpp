/*
 * Checks that the use case resets the active routes before it loads a YAML file, and that a
 * refusal at either step becomes an exception text naming that step. The parameterised test
 * scripts one answer for the reset and one for the load, runs the use case, then compares the
 * failure text and the calls the channel recorded. A separate test covers how the result code is
 * read out of an exception text.
 */
#include "features/local_camera/domain/usecases/set_yaml_routes_usecase.h"

#include <gtest/gtest.h>

#include "features/local_camera/domain/exceptions/route_configuration_exceptions.h"
#include "local_camera_route_config/route_config_fixture.h"
#include "support/test_support.h"

namespace zv {
namespace {

struct UseCaseCase {
    // Used as the test's name suffix, so it must be unique and hold just letters, digits or
    // underscores.
    const char* name;
    EncodableValue resetAnswer;
    EncodableValue loadAnswer;
    // Compared in order and in full, so a call too many fails the case as well.
    QStringList calls;
    const char* failure;  // empty: succeeds
};

class SetYamlRoutesUseCaseTest : public ::testing::TestWithParam<UseCaseCase> {};

TEST_P(SetYamlRoutesUseCaseTest, ResetsThenLoadsAndNamesTheFailure) {
    const UseCaseCase& c = GetParam();
    // The channel and its answers are in place before the use case takes the SDK instance and
    // calls it.
    test::GatedChannel* channel = test::installGatedSdk();
    channel->recorder.answers["resetActiveRoutes"] = c.resetAnswer;
    channel->recorder.answers["setYamlRoutes"] = c.loadAnswer;
    SetYamlRoutesUseCase useCase(ZantriSDK::instance());

    // Stays empty when nothing is thrown. An exception of another type is not caught here and
    // fails the test.
    QString failure;
    try {
        test::await(useCase(QStringLiteral("/opt/routes/quad.yaml")));
    } catch (const RouteConfigurationPersistenceException& e) {
        failure = e.toText();
    }
    EXPECT_EQ(failure, QString::fromUtf8(c.failure));
    EXPECT_EQ(channel->calls(), c.calls);
}

// The recorded text includes the argument, so the path must match the one passed in the test body.
const QStringList kBoth{QStringLiteral("resetActiveRoutes()"),
                        QStringLiteral("setYamlRoutes(/opt/routes/quad.yaml)")};

// The load code picks the wording: -1 gives "Failed to load YAML route file", while -3, -10 and
// -100 give "Failed to activate YAML routes". A refused reset of -5 ends the run after one call,
// so the load answer of 0 in that case is not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetYamlRoutesUseCaseTest,
    ::testing::Values(
        UseCaseCase{"Success", test::i32(0), test::i32(0), kBoth, ""},
        UseCaseCase{
            "ResetRefusedStopsBeforeLoading",
            test::i32(-5),
            test::i32(0),
            {"resetActiveRoutes()"},
            "Failed to reset active routes before loading YAML: Exception: Failed to reset active routes "
            "(code: -5)"},
        UseCaseCase{
            "UnreadableFile", test::i32(0), test::i32(-1), kBoth,
            "Failed to load YAML route file \"/opt/routes/quad.yaml\": Exception: Failed to set YAML routes "
            "(code: -1). Check if the file exists and is valid YAML."},
        UseCaseCase{
            "RoutesRefused", test::i32(0), test::i32(-3), kBoth,
            "Failed to activate YAML routes from \"/opt/routes/quad.yaml\": Exception: Failed to set YAML "
            "routes (code: -3). The YAML file was loaded but activation failed."},
        // Codes that merely start like -1 are not the unreadable-file answer.
        UseCaseCase{
            "MinusTenIsNotMinusOne", test::i32(0), test::i32(-10), kBoth,
            "Failed to activate YAML routes from \"/opt/routes/quad.yaml\": Exception: Failed to set YAML "
            "routes (code: -10). The YAML file was loaded but activation failed."},
        UseCaseCase{
            "MinusHundredIsNotMinusOne", test::i32(0), test::i32(-100), kBoth,
            "Failed to activate YAML routes from \"/opt/routes/quad.yaml\": Exception: Failed to set YAML "
            "routes (code: -100). The YAML file was loaded but activation failed."},
        UseCaseCase{
            "MissingAnswerCountsAsMinusTwo", test::i32(0), EncodableValue(), kBoth,
            "Failed to activate YAML routes from \"/opt/routes/quad.yaml\": Exception: Failed to set YAML "
            "routes (code: -2). The YAML file was loaded but activation failed."}),
    [](const ::testing::TestParamInfo<UseCaseCase>& info) { return std::string(info.param.name); });

// Reading just the first digit would turn -19 into -1 and pick the wrong wording. A text without a
// code gives no value rather than 0, which would look like success.
TEST(SetYamlRoutesUseCaseCode, ReadsTheWholeNumber) {
    EXPECT_EQ(SetYamlRoutesUseCase::resultCodeOf(QStringLiteral("x (code: -1)")), -1);
    EXPECT_EQ(SetYamlRoutesUseCase::resultCodeOf(QStringLiteral("x (code: -19)")), -19);
    EXPECT_EQ(SetYamlRoutesUseCase::resultCodeOf(QStringLiteral("x (code: 4)")), 4);
    EXPECT_EQ(SetYamlRoutesUseCase::resultCodeOf(QStringLiteral("PlatformException(E, gone, null, null)")),
              std::nullopt);
}

}  // namespace
}  // namespace zv
