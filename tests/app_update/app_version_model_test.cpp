/*
 * Checks how a JSON version document becomes a version model and how the model is written back as
 * JSON. Documents pass through the read helper, which pairs them with one fixed app version; the
 * results are compared field by field, first for documents that are accepted, then for ones that
 * must throw FormatException. The size test calls the reader directly, since it builds its
 * documents as byte arrays.
 */
#include "features/app_update/data/models/app_version_model.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;
const QString kAppVersion = QStringLiteral("26.08.1");

AppVersionModel read(const char* document) {
    return readAppVersionDocument(QByteArray(document), kAppVersion);
}

TEST(AppVersionModelFromJson, ReadsKeysAndTheirDefaults) {
    const AppVersionModel full = read(R"({"latest_version": "26.09.0", "download_url": "https://d.example/z",
        "update_url": "https://d.example/u", "support_update_min_version": "26.01.0",
        "release_notes": ["one", "two"], "file_size_bytes": 1048576, "other": {"x": 1}})");
    EXPECT_EQ(full.currentVersion, kAppVersion);
    EXPECT_EQ(full.latestVersion, "26.09.0");
    EXPECT_EQ(full.downloadUrl, "https://d.example/z");
    EXPECT_EQ(full.updateUrl, "https://d.example/u");
    EXPECT_EQ(full.supportUpdateMinVersion, "26.01.0");
    EXPECT_EQ(full.releaseNotes, (QStringList{"one", "two"}));
    EXPECT_EQ(full.fileSizeBytes, 1048576);
    EXPECT_TRUE(full.isUpdateAvailable());

    struct Case {
        const char* name;
        const char* document;
        std::function<void(const AppVersionModel&)> check;
    };
    // Each check gets a freshly read model. A missing or null latest_version falls back to the
    // app's own version, 26.08.1 here, which makes both sides equal and so reports no update.
    const Case cases[] = {
        {"empty object compares the app version with itself", "{}",
         [](const AppVersionModel& m) {
             EXPECT_EQ(m.latestVersion, kAppVersion);
             EXPECT_EQ(m.downloadUrl, "");
             EXPECT_FALSE(m.updateUrl);
             EXPECT_FALSE(m.releaseNotes);
             EXPECT_FALSE(m.fileSizeBytes);
             EXPECT_FALSE(m.isUpdateAvailable());
         }},
        {"nulls are absent", R"({"latest_version": null, "release_notes": null, "file_size_bytes": null})",
         [](const AppVersionModel& m) {
             EXPECT_EQ(m.latestVersion, kAppVersion);
             EXPECT_FALSE(m.releaseNotes);
         }},
        {"one note string", R"({"release_notes": "only"})",
         [](const AppVersionModel& m) { EXPECT_EQ(m.releaseNotes, QStringList{"only"}); }},
        {"notes of another type", R"({"release_notes": 42})",
         [](const AppVersionModel& m) { EXPECT_FALSE(m.releaseNotes); }},
        {"notes as an object", R"({"release_notes": {"a": "b"}})",
         [](const AppVersionModel& m) { EXPECT_FALSE(m.releaseNotes); }},
        {"a large size", R"({"file_size_bytes": 9223372036854775807})",
         [](const AppVersionModel& m) { EXPECT_EQ(m.fileSizeBytes, std::numeric_limits<qint64>::max()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read(c.document));
    }
}

TEST(AppVersionModelFromJson, RefusesWrongTypesAndDocumentsThatAreNotObjects) {
    // Release notes that are a number or an object are read as absent above, but a wrong element
    // inside the list refuses the whole document: ["fine", 3] throws. The size 9223372036854775808
    // is one more than the qint64 maximum, so it must be refused rather than wrap.
    const char* refused[] = {
        R"({"latest_version": 27})",
        R"({"download_url": false})",
        R"({"update_url": ["x"]})",
        R"({"support_update_min_version": 1.5})",
        R"({"release_notes": ["fine", 3]})",
        R"({"file_size_bytes": 1.5})",
        R"({"file_size_bytes": "100"})",
        R"({"file_size_bytes": 9223372036854775808})",
        R"([{"latest_version": "27.0.0"}])",
        R"("27.0.0")",
        "null",
        "{\"latest_version\": \"27.0.0\"",
        "",
    };
    for (const char* document : refused) {
        EXPECT_THROW(read(document), FormatException) << document;
    }
}

TEST(AppVersionModelFromJson, CapsTheDocumentAt64KiB) {
    const QByteArray head = R"({"latest_version": "26.09.0", "pad": ")";
    const QByteArray tail = "\"}";
    // The padding fills what the fixed text leaves: head is 38 bytes and tail 2, so room is 65536
    // - 40 = 65496. One more byte crosses the cap while the JSON stays well formed, so only the
    // size can cause the refusal.
    const qsizetype room = AppVersionModel::kMaxDocumentBytes - head.size() - tail.size();
    const QByteArray fits = head + QByteArray(room, 'p') + tail;
    ASSERT_EQ(fits.size(), 64 * 1024);
    EXPECT_EQ(readAppVersionDocument(fits, kAppVersion).latestVersion, "26.09.0");
    const QByteArray over = head + QByteArray(room + 1, 'p') + tail;
    try {
        readAppVersionDocument(over, kAppVersion);
        ADD_FAILURE() << "a document one byte over the cap was read";
    } catch (const FormatException& e) {
        EXPECT_TRUE(e.message().contains("larger than 65536 bytes")) << e.message().toStdString();
    }
}

TEST(AppVersionModelToJson, WritesEveryKeyInOrderWithNulls) {
    AppVersionModel m = read(R"({"latest_version": "26.09.0", "release_notes": "n"})");
    // The comparison is on the dumped text, so key order counts as much as the values. The single
    // note string comes back as a list of one, and an absent download URL is an empty string where
    // the other absent values are null.
    EXPECT_EQ(
        m.toJson().dump(),
        R"({"current_version":"26.08.1","latest_version":"26.09.0","download_url":"","update_url":null,)"
        R"("support_update_min_version":null,"release_notes":["n"],"file_size_bytes":null})");
}

}  // namespace
}  // namespace zv
