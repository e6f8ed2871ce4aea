/*
 * Drives the gyroscene plug-in from outside, over its method channel, and checks its replies,
 * error codes and rendered pixels. The fixture loads the plug-in into a fresh host, call() folds
 * every expected outcome into one Reply, and nextFrame() reads pictures back from the host's
 * texture registry. Calls have to come in order: createTexture, loadModel, startRendering; the
 * tests check the working order as well as the refusals when a step is missing. Tests that need a
 * texture are skipped when createTexture answers INIT_FAILED.
 */
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "support/test_support.h"

using namespace zv;

namespace {

const QString kChannel = QStringLiteral("gyroscene");

// Value types are kept exactly as written, which the type checks below depend on: int32_t(8),
// int64_t(8) and 8.0 are three different arguments. A key given twice keeps its last value, and
// args({}) is an empty map, not a null value.
EncodableMap args(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
    EncodableMap map;
    for (const auto& [k, v] : entries) map.insert_or_assign(EncodableValue(k), v);
    return map;
}

// Outcome of one call. A normal reply fills only value, a platform error fills code, message and
// hasDetails, and a method nobody handles sets only notImplemented.
struct Reply {
    std::optional<EncodableValue> value;
    QString code;
    QString message;
    bool notImplemented = false;
    bool hasDetails = false;
};

class GyroscenePluginTest : public ::testing::Test {
protected:
    // A failed load is fatal here, so gtest skips the test body but still runs TearDown.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host.loadPlugin("gyroscene", &error)) << error.toStdString();
    }
    // The dispose call has to come before shutdown, while the host can still carry it. Tests that
    // disposed already lose nothing, since a repeated dispose replies true as well.
    void TearDown() override {
        call("dispose");
        host.shutdown();
    }

    // Waits for the answer before returning, so a test's calls run strictly one after another.
    // Exceptions other than the two caught here pass through to the test.
    Reply call(const char* method, EncodableValue a = {}) {
        Reply r;
        try {
            r.value = test::await(host.invokeMethod(kChannel, QString::fromLatin1(method), std::move(a)));
        } catch (const ChannelPlatformException& e) {
            r.code = e.code();
            // An absent message and an empty one both end up as an empty string.
            r.message = e.rawMessage().value_or(QString());
            r.hasDetails = !e.detailsValue().isNull();
        } catch (const MissingPluginException&) {
            r.notImplemented = true;
        }
        return r;
    }

    // The texture id, or a skip when this machine has no EGL to render with.
    std::optional<int64_t> createTexture(int w, int h) {
        // Both sizes must travel as int32_t; the plug-in refuses an int64_t width as if it were
        // missing.
        Reply r = call("createTexture", args({{"width", int32_t(w)}, {"height", int32_t(h)}}));
        // Only INIT_FAILED leads to a quiet skip. Another error also returns nullopt, but the
        // expectation below has failed by then, so the test counts as failed even though its
        // caller goes on to skip.
        if (r.code == "INIT_FAILED") return std::nullopt;
        EXPECT_TRUE(r.value && r.value->isInt64()) << r.code.toStdString() << " " << r.message.toStdString();
        return r.value && r.value->isInt64() ? std::optional<int64_t>(std::get<int64_t>(*r.value))
                                             : std::nullopt;
    }

    // Absolute and built from the program's folder, so it holds whatever the working directory is.
    static QString cameraPath() {
        return QCoreApplication::applicationDirPath() + "/data/app_assets/assets/3d_models/camera.glb";
    }

    // Waits for a fresh frame of `id` and copies it.
    QImage nextFrame(int64_t id) {
        // A new spy for each call counts only signals sent from now on. It does not compare the
        // signalled id, so a frame of another texture would end the wait too. After 20 seconds
        // without a signal the result is a null image, which callers test for.
        QSignalSpy spy(&host.textures(), &TextureRegistry::frameAvailable);
        if (!test::waitUntil([&] { return !spy.isEmpty(); }, 20000)) return {};
        return host.textures().sharedFrame(id);
    }

    // QImage compares size and pixel content here, not whether the two share the same data.
    static bool sameImage(const QImage& a, const QImage& b) { return a == b; }

    // gtest builds a new fixture for each test, so no texture or model carries over from one test
    // to the next.
    PluginHost host;
};

// Compares code and message in full, so a changed wording fails the test, and requires that the
// error carries no details.
void expectError(const Reply& r, const char* code, const char* message) {
    EXPECT_FALSE(r.value.has_value());
    EXPECT_EQ(r.code.toStdString(), code);
    EXPECT_EQ(r.message.toStdString(), message);
    EXPECT_FALSE(r.hasDetails);
}

}  // namespace

// Needs no EGL, because none of the createTexture calls here has valid arguments.
TEST_F(GyroscenePluginTest, BeforeCreateTextureEveryViewerMethodIsRefused) {
    struct Case {
        const char* method;
        EncodableValue arguments;
        const char* code;
        const char* message;
    };
    // The rows also fix the order of the checks: setBaseRotation without arguments answers
    // NOT_INITIALIZED, not INVALID_ARGS, so state is tested before arguments. For createTexture a
    // width of the wrong type (int64_t 8) and a width of 0 get the same answer as an absent one.
    const std::vector<Case> cases = {
        {"loadModel", args({{"modelPath", "x.glb"}}), "NOT_INITIALIZED", "Texture not created"},
        {"startRendering", {}, "NOT_INITIALIZED", "Texture not created"},
        {"setRotation", args({{"roll", 1.0}, {"pitch", 2.0}, {"yaw", 3.0}}), "NOT_INITIALIZED",
         "Viewer state not initialized"},
        {"setBaseRotation", {}, "NOT_INITIALIZED", "Viewer state not initialized"},
        {"setQuaternion", {}, "NOT_INITIALIZED", "Viewer state not initialized"},
        {"setBaseQuaternion", {}, "NOT_INITIALIZED", "Viewer state not initialized"},
        {"setModelScale", args({{"scale", 1.0}}), "NOT_INITIALIZED", "Viewer state not initialized"},
        {"setCameraDistance", args({{"distance", 1.0}}), "NOT_INITIALIZED", "Viewer state not initialized"},
        {"createTexture", EncodableValue(int32_t(3)), "INVALID_ARGS", "Arguments must be a map"},
        {"createTexture", args({{"width", int32_t(8)}}), "INVALID_ARGS", "Missing width or height"},
        {"createTexture", args({{"width", int64_t(8)}, {"height", int32_t(8)}}), "INVALID_ARGS",
         "Missing width or height"},
        {"createTexture", args({{"width", int32_t(0)}, {"height", int32_t(8)}}), "INVALID_ARGS",
         "Missing width or height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        expectError(call(c.method, c.arguments), c.code, c.message);
    }
    // Cleanup calls succeed with nothing to clean up; TearDown relies on this for dispose.
    for (const char* method : {"stopRendering", "dispose"}) {
        const Reply r = call(method);
        ASSERT_TRUE(r.value) << method;
        EXPECT_EQ(*r.value, EncodableValue(true)) << method;
    }
    // An unknown method must come back as unimplemented, which is a different outcome from an
    // error with a code.
    EXPECT_TRUE(call("getPlatformVersion").notImplemented);
}

TEST_F(GyroscenePluginTest, SetterArgumentChecks) {
    // Without a texture each setter would answer NOT_INITIALIZED and its argument checks would not
    // be reached.
    const auto id = createTexture(64, 48);
    if (!id) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    struct Case {
        const char* method;
        EncodableValue arguments;
        const char* message;
    };
    // An argument that is not a map, null included, fails the first check; an empty map passes it
    // and fails on the missing key. Numbers are not converted: a yaw of int32_t(3) beside two
    // doubles is reported as missing.
    const std::vector<Case> cases = {
        {"setRotation", EncodableValue("roll"), "Arguments must be a map"},
        {"setRotation", args({{"roll", 1.0}, {"pitch", 2.0}}), "Missing 'roll', 'pitch', or 'yaw' parameter"},
        {"setBaseRotation", args({{"yaw", 1.0}, {"pitch", 2.0}}),
         "Missing 'roll', 'pitch', or 'yaw' parameter"},
        {"setRotation", args({{"roll", 1.0}, {"pitch", 2.0}, {"yaw", int32_t(3)}}),
         "Missing 'roll', 'pitch', or 'yaw' parameter"},
        {"setQuaternion", args({{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}), "Missing quaternion components"},
        {"setBaseQuaternion", args({{"w", 1.0}}), "Missing quaternion components"},
        {"setModelScale", args({{"size", 1.0}}), "Missing 'scale' parameter"},
        {"setCameraDistance", args({}), "Missing 'distance' parameter"},
        {"loadModel", EncodableValue(), "Arguments must be a map"},
        {"loadModel", args({{"path", "a.glb"}}), "Missing modelPath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        expectError(call(c.method, c.arguments), "INVALID_ARGS", c.message);
    }
    // Keys in any order.
    const Reply ok = call("setQuaternion", args({{"w", 1.0}, {"z", 0.0}, {"y", 0.0}, {"x", 0.0}}));
    ASSERT_TRUE(ok.value);
    EXPECT_EQ(*ok.value, EncodableValue(true));
}

TEST_F(GyroscenePluginTest, LoadFailuresAndNoModel) {
    const auto id = createTexture(64, 48);
    if (!id) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    // With the texture in place the refusal moves on from NOT_INITIALIZED to NO_MODEL.
    expectError(call("startRendering"), "NO_MODEL", "Model not loaded");
    // Both candidates are tried; the shared log holds both reasons.
    const Reply bad = call("loadModel", args({{"modelPath", "/nonexistent/none.glb"}}));
    EXPECT_EQ(bad.code, "LOAD_FAILED");
    EXPECT_EQ(bad.message.toStdString(), "Failed to load model: fail: read file\nfail: read file\n");
    // A failure after a success leaves no meshes.
    ASSERT_EQ(call("loadModel", args({{"modelPath", cameraPath().toStdString()}})).value,
              EncodableValue(true));
    // The same path as before, now after a good load, so the NO_MODEL below shows that the camera
    // model was dropped and not kept as a fallback.
    EXPECT_EQ(call("loadModel", args({{"modelPath", "/nonexistent/none.glb"}})).code, "LOAD_FAILED");
    expectError(call("startRendering"), "NO_MODEL", "Model not loaded");
}

TEST_F(GyroscenePluginTest, RelativeModelPathIsFoundInTheAssetFolder) {
    const auto id = createTexture(32, 24);
    if (!id) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    // The working directory belongs to the whole process. It is put back before the checks,
    // because a failing ASSERT leaves the function at once and later tests would inherit the
    // changed folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // Only the first load is captured; the prefixed one would mix its own log lines into the
    // search below.
    testing::internal::CaptureStderr();
    const Reply r = call("loadModel", args({{"modelPath", "assets/3d_models/camera.glb"}}));
    const std::string log = testing::internal::GetCapturedStderr();
    const Reply prefixed =
        call("loadModel", args({{"modelPath", "data/app_assets/assets/3d_models/camera.glb"}}));
    QDir::setCurrent(previous);
    EXPECT_EQ(r.value, EncodableValue(true)) << r.message.toStdString();
    EXPECT_EQ(prefixed.value, EncodableValue(true)) << prefixed.message.toStdString();
    // The path as given misses before the asset folder's hits: no failure in the success log.
    EXPECT_NE(log.find("Successfully loaded from: "), std::string::npos) << log;
    // The search for "fail:" starts at this marker, so whatever was logged earlier does not count.
    const std::size_t loaderLog = log.find("GLB loader log: ");
    ASSERT_NE(loaderLog, std::string::npos) << log;
    EXPECT_EQ(log.find("fail:", loaderLog), std::string::npos) << log.substr(loaderLog);
}

// Started from a desktop launcher or an install, the working directory is anything but the
// program's folder: the model is found beside the program all the same.
TEST_F(GyroscenePluginTest, RelativeModelPathIsFoundBesideTheProgramFromAnotherWorkingDirectory) {
    const auto id = createTexture(32, 24);
    if (!id) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    // A new, empty folder, so a relative path cannot be found through the working directory. It is
    // deleted at the end of the test, after the working directory has moved back.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    testing::internal::CaptureStderr();
    const Reply plain = call("loadModel", args({{"modelPath", "assets/3d_models/camera.glb"}}));
    const std::string log = testing::internal::GetCapturedStderr();
    const Reply prefixed =
        call("loadModel", args({{"modelPath", "data/app_assets/assets/3d_models/camera.glb"}}));
    const Reply missing = call("loadModel", args({{"modelPath", "assets/3d_models/none.glb"}}));
    QDir::setCurrent(previous);
    EXPECT_EQ(plain.value, EncodableValue(true)) << plain.message.toStdString();
    EXPECT_EQ(prefixed.value, EncodableValue(true)) << prefixed.message.toStdString();
    // The log has to name the full path, which proves which of the places gave the hit.
    const std::string besideProgram =
        QCoreApplication::applicationDirPath().toStdString() + "/data/app_assets/assets/3d_models/camera.glb";
    EXPECT_NE(log.find("Successfully loaded from: " + besideProgram), std::string::npos) << log;
    // Four places are tried for a relative path, and a miss names each reason.
    EXPECT_EQ(missing.code, "LOAD_FAILED");
    // Each failed try adds one "fail: read file", so four places give a count of 4.
    EXPECT_EQ(missing.message.count("fail: read file"), 4) << missing.message.toStdString();
}

TEST_F(GyroscenePluginTest, RendersTheModelIntoTheTextureAndDisposes) {
    const auto id = createTexture(800, 600);
    if (!id) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    ASSERT_GE(*id, 0);
    EXPECT_TRUE(host.textures().contains(*id));
    ASSERT_EQ(call("loadModel", args({{"modelPath", cameraPath().toStdString()}})).value,
              EncodableValue(true));
    ASSERT_EQ(call("startRendering").value, EncodableValue(true));

    // The first fetch makes the image; later passes fill it.
    QImage frame;
    // Early frames may be null or still empty, so the wait goes on until the centre pixel (400,
    // 300) is not transparent. The accepted picture stays in `frame` for the comparison after the
    // rotation.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            frame = nextFrame(*id);
            return !frame.isNull() && qAlpha(frame.pixel(400, 300)) != 0;
        },
        20000));
    EXPECT_EQ(frame.size(), QSize(800, 600));
    EXPECT_EQ(qAlpha(frame.pixel(2, 2)), 0) << "corners stay transparent";
    // The opposite corner, equally far in: 800 - 1 - 2 = 797 and 600 - 1 - 2 = 597.
    EXPECT_EQ(qAlpha(frame.pixel(797, 597)), 0);

    // A new orientation shows up in a later frame.
    ASSERT_EQ(call("setRotation", args({{"roll", 0.0}, {"pitch", 0.0}, {"yaw", 90.0}})).value,
              EncodableValue(true));
    // Compares frame after frame, since the next one to arrive may still show the old orientation.
    ASSERT_TRUE(test::waitUntil([&] { return !sameImage(nextFrame(*id), frame); }, 20000));

    // Restarting replies true again and keeps frames coming.
    ASSERT_EQ(call("startRendering").value, EncodableValue(true));
    EXPECT_FALSE(nextFrame(*id).isNull());

    // Disposing removes the texture from the registry and returns the plug-in to its first state:
    // the refusals below are the same as before any createTexture.
    ASSERT_EQ(call("dispose").value, EncodableValue(true));
    EXPECT_FALSE(host.textures().contains(*id));
    EXPECT_TRUE(host.textures().sharedFrame(*id).isNull());
    expectError(call("setRotation", args({{"roll", 0.0}, {"pitch", 0.0}, {"yaw", 0.0}})), "NOT_INITIALIZED",
                "Viewer state not initialized");
    expectError(call("startRendering"), "NOT_INITIALIZED", "Texture not created");
    EXPECT_EQ(call("dispose").value, EncodableValue(true));
    EXPECT_EQ(call("stopRendering").value, EncodableValue(true));
}

TEST_F(GyroscenePluginTest, SecondCreateTextureRetiresTheOldTextureAndKeepsRendering) {
    const auto first = createTexture(64, 48);
    if (!first) GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    ASSERT_EQ(call("loadModel", args({{"modelPath", cameraPath().toStdString()}})).value,
              EncodableValue(true));
    ASSERT_EQ(call("startRendering").value, EncodableValue(true));
    // A first frame proves that rendering is under way before the texture is replaced.
    ASSERT_TRUE(test::waitUntil([&] { return !nextFrame(*first).isNull(); }, 20000));

    // No dispose in between: the plug-in itself has to drop the first texture, and the new one
    // must get a different id.
    const auto second = createTexture(320, 240);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_FALSE(host.textures().contains(*first));
    // The model and the running thread carry over to the bigger target.
    QImage frame;
    // Neither loadModel nor startRendering is sent again, so a visible pixel at the centre (320 /
    // 2, 240 / 2) can only come from the model and rendering set up earlier.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            frame = nextFrame(*second);
            return !frame.isNull() && qAlpha(frame.pixel(160, 120)) != 0;
        },
        20000));
    EXPECT_EQ(frame.size(), QSize(320, 240));
}

// Programs that read their own standard output (the start-up benchmark) must not find the
// plug-in's log lines there: they go to stderr.
TEST(GyroscenePluginLogTest, NothingIsWrittenToStandardOutput) {
    // Capturing starts before the host exists, so output from loading the plug-in counts too.
    testing::internal::CaptureStdout();
    {
        // The inner block destroys the host before the captured text is read, which includes
        // output from shutdown and destruction.
        PluginHost host;
        QString error;
        ASSERT_TRUE(host.loadPlugin("gyroscene", &error)) << error.toStdString();
        try {  // without EGL it fails, after logging why
            test::await(host.invokeMethod(kChannel, QStringLiteral("createTexture"),
                                          args({{"width", int32_t(64)}, {"height", int32_t(48)}})));
            // Skipped when createTexture throws; the host is shut down either way.
            test::await(host.invokeMethod(kChannel, QStringLiteral("dispose")));
        } catch (const ChannelPlatformException&) {
        }
        host.shutdown();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
