#include "features/app_update/domain/utils/app_version_rules.h"

#include <gtest/gtest.h>

#include "features/app_update/data/models/app_version_model.h"
#include "features/app_update/domain/entities/app_update_entity.h"
#include "features/app_update/domain/entities/app_version_entity.h"
#include "features/app_update/domain/usecases/check_app_version_use_case.h"

namespace zv {
namespace {

AppVersionEntity versions(const char* current, const char* latest) {
    AppVersionEntity e;
    e.currentVersion = QString::fromUtf8(current);
    e.latestVersion = QString::fromUtf8(latest);
    return e;
}

TEST(AppVersionComparison, ComparesNumbersNotText) {
    struct Case {
        const char* current;
        const char* latest;
        bool available;
    };
    const Case cases[] = {
        {"26.08.1", "26.08.2", true},
        {"26.08.1", "26.08.1", false},
        {"26.08.1", "26.8.1", false},
        {"26.08.1", "26.10.0", true},  // as text "26.10.0" < "26.08.1"
        {"26.08.1", "26.08.1.1", true},
        {"26.08.1", "26.08", false},
        {"26.08.1", "26.09.0_beta_2", true},
        {"26.08.1", "26.x.1", false},
        {"26.08.1", "27..0", false},
        {"26.08.1", "27.0.0.", false},
        {"26.08.1", "", false},
        {"26.08.1", "27.+1.0", false},
        {"26.08.1", "27.-1.0", false},
        {"26.08.1", "1e3.0.0", false},
        {"26.08.1", " 27.0.0", false},
        // Parts of any length are the numbers they write, compared as digit strings.
        {"26.08.1", "99999999999999999999999.1.1", true},
        {"26.08.1", "99999999999999999999.0.0", true},
        {"26.08.1", "1234567890.0.0", true},
        {"26.08.1", "18446744073709551616.0.0", true},  // 2^64
        {"26.08.1", "26.08.18446744073709551617", true},
        {"26.08.1", "0000000000000000000000026.08.2", true},
        {"26.08.1", "0000000000000000000000026.08.1", false},
        {"26.08.1", "26.08.1.00000000000000000000000", false},
        {"26.08.1", "26.08.1.00000000000000000000001", true},
        {"26.08.1", "26.08.0.99999999999999999999999", false},
        {"26.08.1", "26.07.99999999999999999999999", false},
        {"99999999999999999999999.1.1", "99999999999999999999999.1.2", true},
        {"99999999999999999999999.1.1", "99999999999999999999998.9.9", false},
        {"99999999999999999999999.1.1", "100000000000000000000000.0.0", true},
        {"99999999999999999999999.1.1", "99999999999999999999999.1.1", false},
        {"26.08.1", "\xef\xbc\x92\xef\xbc\x97.0.0", false},  // full-width digits
        // A beta counts the release of its own base version, however it is written.
        {"26.08.1_beta_3", "26.08.1", true},
        {"26.08.1_beta_3", "26.8.1", true},
        {"26.08.1_beta_3", "26.08.1.0", true},
        {"26.08.1_beta_3", "26.08.0", false},
        {"26.08.1_beta_3", "26.08.1_beta_4", true},
        {"26.08.1_beta_3", "26.08.x", false},
        {"99999999999999999999999.1.1_beta_1", "99999999999999999999999.1.1", true},
        {"99999999999999999999999.1.1_beta_1", "99999999999999999999999.1.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " vs " + c.latest);
        // For 26.08.1_beta_3 the base 26.08.1 is compared: a latest version of 26.08.1 equals it
        // and still counts, since the release follows its beta, while 26.08.0 is below the base
        // and does not. For a current version that is no beta, equality means no update.
        EXPECT_EQ(versions(c.current, c.latest).isUpdateAvailable(), c.available);
    }
}

TEST(AppVersionComparison, RuleAcceptsThreeNumbersAndABetaSuffixOnly) {
    for (const char* good : {"26.08.1", "0.0.0", "26.08.1_beta_3", "26.08.1_beta_x y"}) {
        EXPECT_TRUE(matchesAppVersionRule(QString::fromUtf8(good))) << good;
    }
    // The match must cover the whole text. The samples ending in a newline matter because in many
    // regular expression dialects $ also matches just before a final newline. The beta suffix
    // needs at least one character after its last underscore.
    for (const char* bad : {"26.08", "26.08.1.0", "v26.08.1", "26.08.1_beta_", "26.08.1-beta", "26.08.1\n",
                            "26.08.1_beta_3\n", "", "\xd9\xa2\xd9\xa6.08.1"}) {
        EXPECT_FALSE(matchesAppVersionRule(QString::fromUtf8(bad))) << bad;
    }
}

TEST(AppVersionComparison, LogLineAndTextForms) {
    EXPECT_EQ(
        versions("26.08.1", "26.09.0").comparisonLogLine(),
        "[AppVersionEntity] Regular version check: current=26.08.1, latest=26.09.0, updateAvailable=true");
    EXPECT_EQ(versions("26.08.1_beta_3", "26.08.0").comparisonLogLine(),
              "[AppVersionEntity] Beta version check: current=26.08.1_beta_3, base=26.08.1, latest=26.08.0, "
              "updateAvailable=false");
    AppVersionModel model;
    // The cast selects the base-class assignment, so only the entity part of the model is
    // replaced. The download URL is set afterwards because that assignment would overwrite it.
    static_cast<AppVersionEntity&>(model) = versions("26.08.1", "26.08.1");
    model.downloadUrl = QStringLiteral("https://x.example/a");
    EXPECT_EQ(model.toText(),
              "AppVersionModel(currentVersion: 26.08.1, latestVersion: 26.08.1, downloadUrl: "
              "https://x.example/a, isUpdateAvailable: false)");
    EXPECT_EQ(model.toEntity().toText(),
              "AppVersionEntity(currentVersion: 26.08.1, latestVersion: 26.08.1, "
              "downloadUrl: https://x.example/a, isUpdateAvailable: false)");
    EXPECT_EQ(CheckAppVersionParams{QStringLiteral("26.08.1")}.toText(),
              "CheckAppVersionParams(currentVersion: 26.08.1)");
    // The absent message prints as the word null, and the state carries its enum name in front.
    EXPECT_EQ((AppUpdateEntity{AppUpdateState::failed, std::nullopt, QStringLiteral("boom")}.toText()),
              "AppUpdateEntity(state: AppUpdateState.failed, message: null, errorMessage: boom)");
}

}  // namespace
}  // namespace zv
