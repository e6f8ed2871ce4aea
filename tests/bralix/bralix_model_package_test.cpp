/*
 * Tests the manifest text and the ZIP archives that the package builder makes from a map of role
 * keys to file paths. The manifest test calls buildManifest() alone, while the builder tests write
 * small inputs through a PrivateTempRoot, await build() and inspect what lands on disk. The root
 * is created before the first build because it redirects TMPDIR, which is what lets
 * packageFolders() see just the folders of the running test. A finished package keeps its folder
 * until cleanup() is called, and a failed build must leave none.
 */
#include <ctime>
#include <sys/stat.h>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bralix_model_test_support.h"
#include "bralix_test_support.h"
#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"
#include "features/bralix/data/services/bralix_model_package_builder.h"
#include "support/fifo_watchdog.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using PackageTemplate = BralixModelUploadTemplate;

// Collects the keys in the object's own iteration order. The expected lists are not alphabetical,
// so the comparison relies on Json keeping insertion order, which a plain nlohmann::json with its
// sorted keys would not do.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(BralixModelManifestTest, KeysFollowTheRolesOfEachTemplateInOrder) {
    const std::vector<std::string> head{"schema_version", "name",    "target", "task",
                                        "format",         "adapter", "model"};
    // Copies the head for each case, so one tail never leaks into the next. with({"labels"}) gives
    // eight keys, the seven shared ones and then "labels", and with({}) gives the seven alone.
    auto with = [&head](std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        PackageTemplate value;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases{
        {PackageTemplate::mobilenetV1Classification, with({"labels"})},
        {PackageTemplate::ssdliteMobilenetV2Detection, with({"labels", "box_priors", "postprocess"})},
        {PackageTemplate::yoloDetection, with({"labels"})},
        {PackageTemplate::ultrafaceDetection, with({})},
        {PackageTemplate::mediapipeBlazefaceDetection, with({"anchors", "postprocess"})},
        {PackageTemplate::mediapipeFaceMeshLandmarks, with({"detector", "anchors", "postprocess"})},
        {PackageTemplate::mediapipeIrisLandmarks, with({"detector"})},
    };
    for (const Case& c : cases) {
        const auto& info = bralixModelUploadTemplateInfo(c.value);
        // All templates share the same expectations, so the id in the trace is what tells which
        // one failed.
        SCOPED_TRACE(info.id.toStdString());
        const Json manifest = buildManifest(c.value);
        EXPECT_EQ(keysOf(manifest), c.keys);
        EXPECT_EQ(manifest["name"], info.title.toStdString());
        EXPECT_EQ(manifest["model"], "model.tflite");
    }

    // Compact, with the post-processing objects naming their files.
    EXPECT_EQ(
        buildManifest(PackageTemplate::ssdliteMobilenetV2Detection).dump(),
        R"({"schema_version":"1.0","name":"SSDLite MobileNet v2 detection","target":"imx95",)"
        R"("task":"detection","format":"tflite","adapter":"ssdlite_mobilenet_v2_detection",)"
        R"("model":"model.tflite","labels":"labels.txt","box_priors":"box_priors.txt",)"
        R"("postprocess":{"type":"ssd_mobilenet_v2_coco_no_postprocess","box_priors":"box_priors.txt"}})");
    // This cascade carries two networks, "model" and "detector", and its postprocess type differs
    // from its adapter name. The anchors file is named twice, at the top level and inside
    // postprocess, and both must agree.
    EXPECT_EQ(buildManifest(PackageTemplate::mediapipeFaceMeshLandmarks).dump(),
              R"({"schema_version":"1.0","name":"MediaPipe Face Mesh","target":"imx95","task":"landmarks",)"
              R"("format":"tflite","adapter":"mediapipe_face_mesh_cascade","model":"model.tflite",)"
              R"("detector":"face_detection.tflite","anchors":"anchors.txt",)"
              R"("postprocess":{"type":"mediapipe_blazeface","anchors":"anchors.txt"}})");
}

TEST(BralixModelPackageBuilderTest, TheArchiveHoldsTheManifestThenTheChosenFilesUnderTheirArchiveNames) {
    PrivateTempRoot temp;
    const QByteArray model(300 * 1024, '\x5a');  // several read pieces
    // The names on disk differ from those expected in the archive, so a builder that copied the
    // disk name would fail: weights.bin has to come out as model.tflite.
    const QMap<QString, QString> paths{
        {"model", temp.writeFile("weights.bin", model)},
        {"labels", temp.writeFile("names.list", "person\ncar\n")},
        {"box_priors", temp.writeFile("priors.csv", "0.1 0.2\n")},
    };
    BralixModelPackageBuilder builder;
    // Taken before the build so that the entry times can be bounded from both sides.
    const std::time_t before = std::time(nullptr);
    const BralixBuiltModelPackage package =
        await(builder.build(paths, PackageTemplate::ssdliteMobilenetV2Detection));

    const QFileInfo archive(package.path);
    EXPECT_EQ(archive.fileName(), "ssdlite-mobilenet-v2-detection.zip");
    EXPECT_TRUE(archive.dir().dirName().startsWith("bralix_model_package_"));
    // Comparing with a one-element list also proves that the folder lies directly in the private
    // root and that the build made no second one.
    EXPECT_EQ(temp.packageFolders(), QStringList{archive.dir().dirName()});
    // Private to the user.
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(archive.path()).constData(), &folder), 0);
    // The mask drops the file type bits that stat() keeps in st_mode, so a folder with mode 040700
    // compares as 0700.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const QList<ReadEntry> entries = readZipEntries(package.path);
    // Must stop the test on a mismatch, as the lines below index four entries. readZipEntries()
    // returns an empty list when the archive cannot be opened.
    ASSERT_EQ(entries.size(), 4);
    const QStringList names{entries[0].name, entries[1].name, entries[2].name, entries[3].name};
    EXPECT_EQ(names, QStringList({"manifest.json", "model.tflite", "labels.txt", "box_priors.txt"}));
    EXPECT_EQ(entries[0].data,
              QByteArray::fromStdString(buildManifest(PackageTemplate::ssdliteMobilenetV2Detection).dump()));
    EXPECT_EQ(entries[1].data, model);
    EXPECT_EQ(entries[2].data, "person\ncar\n");
    EXPECT_EQ(entries[3].data, "0.1 0.2\n");
    for (const ReadEntry& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(e.deflate);
        EXPECT_TRUE(e.regular);
        EXPECT_EQ(e.perm, 0644);
        // ZIP times have a 2 s resolution.
        EXPECT_GE(e.mtime, before - 2);
        EXPECT_LE(e.mtime, std::time(nullptr) + 2);
    }

    package.cleanup();
    // Cleanup has to remove the folder around the archive, not just the ZIP file in it.
    EXPECT_FALSE(QFileInfo::exists(archive.path()));
    EXPECT_TRUE(temp.packageFolders().isEmpty());
}

TEST(BralixModelPackageBuilderTest, AFailedBuildLeavesNoFolderBehind) {
    PrivateTempRoot temp;
    const QString model = temp.writeFile("net.tflite", "tflite");
    const QString labels = temp.writeFile("labels.txt", "a\n");
    const QString fifo = temp.path() + "/labels-fifo.txt";
    // Opening a FIFO for reading normally blocks until a writer appears, and nothing here ever
    // writes to this one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QMap<QString, QString> paths;
        QString text;
    };
    // The template needs a model and labels, and each row spoils just one of them, so the expected
    // text can have only one cause. Absent, empty and blank paths are reported by the file's
    // label, unusable ones by their path.
    const std::vector<Case> cases{
        {"labels of three blanks",
         {{"model", model}, {"labels", "   "}},
         "Bad state: Labels .txt is required"},
        {"labels not chosen", {{"model", model}}, "Bad state: Labels .txt is required"},
        {"model empty", {{"model", ""}, {"labels", labels}}, "Bad state: Model .tflite is required"},
        {"model gone",
         {{"model", temp.path() + "/chosen/gone.tflite"}, {"labels", labels}},
         "FileSystemException: Cannot open file: it does not exist, path = '" + temp.path() +
             "/chosen/gone.tflite'"},
        {"labels a folder",
         {{"model", model}, {"labels", temp.path() + "/chosen"}},
         "FileSystemException: Cannot open file: it is a folder, not a regular file, path = '" + temp.path() +
             "/chosen'"},
        // Picked as a file, then swapped for a FIFO: the packaging worker must not wait on it.
        {"labels a FIFO",
         {{"model", model}, {"labels", fifo}},
         "FileSystemException: Cannot open file: it is a named pipe (FIFO), not a regular file, path = '" +
             fifo + "'"},
    };
    BralixModelPackageBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the build and kept until the end of the pass, so it covers the whole
        // await.
        const FifoWatchdog watchdog({fifo}, "packaging the model files");
        const std::exception_ptr failure = failureOf(
            [&] { (void)await(builder.build(c.paths, PackageTemplate::mobilenetV1Classification)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), c.text);
        // Checked inside the loop because the rows share one root: a folder left by one case would
        // otherwise be blamed on a later one.
        EXPECT_TRUE(temp.packageFolders().isEmpty());
    }
}

// Builds twice from identical input, the case in which two packages would most easily collide.
// This template needs only a model file, so one path is enough.
TEST(BralixModelPackageBuilderTest, EachBuildHasAFolderOfItsOwn) {
    PrivateTempRoot temp;
    const QMap<QString, QString> paths{{"model", temp.writeFile("net.tflite", "tflite")}};
    BralixModelPackageBuilder builder;
    const BralixBuiltModelPackage first = await(builder.build(paths, PackageTemplate::ultrafaceDetection));
    const BralixBuiltModelPackage second = await(builder.build(paths, PackageTemplate::ultrafaceDetection));
    EXPECT_NE(QFileInfo(first.path).path(), QFileInfo(second.path).path());
    EXPECT_EQ(temp.packageFolders().size(), 2);
    // Cleaning the first package while the second is still in use shows that the cleanups are
    // independent. With a shared folder, the second archive would vanish here.
    first.cleanup();
    EXPECT_TRUE(QFileInfo::exists(second.path));
    second.cleanup();
    EXPECT_TRUE(temp.packageFolders().isEmpty());
}

}  // namespace
}  // namespace zv::test
