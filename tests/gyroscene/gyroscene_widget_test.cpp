/*
 * Tests GyrosceneWidget against a fake platform that writes down each call, and once through the
 * real plug-in. The fixture installs the fake as the shared GyroscenePlatform instance before a
 * widget is built, lets the event loop settle so the start sequence can run, then compares the
 * recorded calls, the widget's state and the page its stacked layout shows. Answers and exceptions
 * set on the fake steer the start into each of its failures. Because the instance outlives a test,
 * it is set back to null at the end.
 */
#include "gyroscene/gyroscene_widget.h"

#include <QLabel>
#include <QStackedLayout>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "embedder/texture_view.h"
#include "gyroscene/gyroscene.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// Records every call as text; answers are set per method, and createTexture can be held.
class FakeGyroscenePlatform : public QObject, public GyroscenePlatform {
    Q_OBJECT
public:
    // In order of arrival, each entry the method name followed by its arguments, separated by
    // spaces.
    std::vector<std::string> calls;
    std::optional<int64_t> textureAnswer = 7;
    bool loadAnswer = true;
    bool startAnswer = true;
    // Empty means no exception. Otherwise it runs inside the coroutine after the call was
    // recorded, so the exception reaches whoever awaits the call and the failed call still counts.
    std::function<void()> loadThrows;
    std::function<void()> startThrows;
    bool holdCreate = false;

    void releaseCreate() { emit createReleased(); }

    QCoro::Task<std::optional<int64_t>> createTexture(int w, int h) override {
        calls.push_back("createTexture " + std::to_string(w) + "x" + std::to_string(h));
        // The call is already recorded when it stops here, and textureAnswer is read only after
        // createReleased is emitted.
        if (holdCreate) co_await qCoro(this, &FakeGyroscenePlatform::createReleased);
        co_return textureAnswer;
    }
    QCoro::Task<bool> loadModel(QString path) override {
        calls.push_back("loadModel " + path.toStdString());
        if (loadThrows) loadThrows();
        co_return loadAnswer;
    }
    QCoro::Task<bool> startRendering() override {
        calls.push_back("startRendering");
        if (startThrows) startThrows();
        co_return startAnswer;
    }
    QCoro::Task<bool> stopRendering() override { co_return record("stopRendering"); }
    QCoro::Task<bool> dispose() override { co_return record("dispose"); }
    QCoro::Task<bool> setRotation(double r, double p, double y) override {
        co_return record("setRotation", {r, p, y});
    }
    QCoro::Task<bool> setBaseRotation(double r, double p, double y) override {
        co_return record("setBaseRotation", {r, p, y});
    }
    QCoro::Task<bool> setQuaternion(double x, double y, double z, double w) override {
        co_return record("setQuaternion", {x, y, z, w});
    }
    QCoro::Task<bool> setBaseQuaternion(double x, double y, double z, double w) override {
        co_return record("setBaseQuaternion", {x, y, z, w});
    }
    QCoro::Task<bool> setModelScale(double s) override { co_return record("setModelScale", {s}); }

signals:
    void createReleased();

private:
    // QString::number drops needless zeros, so {1.0, 2.0, 3.0} for setRotation is recorded as
    // "setRotation 1 2 3" and a scale of 1.5 as "setModelScale 1.5".
    bool record(const std::string& name, std::initializer_list<double> values = {}) {
        std::string line = name;
        for (double v : values) line += " " + QString::number(v).toStdString();
        calls.push_back(line);
        return true;
    }
};

class GyrosceneWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<FakeGyroscenePlatform>();
        GyroscenePlatform::setInstance(platform);
        // The six angles all differ, so swapped arguments or a mix-up of rotation and base
        // rotation would show in the recorded calls.
        params.modelPath = "assets/3d_models/camera.glb";
        params.roll = 1;
        params.pitch = 2;
        params.yaw = 3;
        params.baseRoll = 4;
        params.basePitch = 5;
        params.baseYaw = 6;
        params.modelScale = 1.5;
    }
    void TearDown() override { GyroscenePlatform::setInstance(nullptr); }

    // Settling lets the start run as far as it can; with holdCreate set it is still waiting for
    // the texture on return. The fake must therefore be arranged before this call.
    std::unique_ptr<GyrosceneWidget> makeWidget() {
        auto w = std::make_unique<GyrosceneWidget>(textures, params);
        test::settle();
        return w;
    }

    // The page on display; tests cast it to tell the texture view from the error label.
    static QWidget* shown(GyrosceneWidget& w) { return w.findChild<QStackedLayout*>()->currentWidget(); }

    TextureRegistry textures;
    std::shared_ptr<FakeGyroscenePlatform> platform;
    GyrosceneWidgetParams params;
};

}  // namespace

TEST_F(GyrosceneWidgetTest, StartSendsTheDocumentedSequenceAndShowsTheTexture) {
    auto w = makeWidget();
    // The size 800x600 is the default, as the fixture sets none. The order matters: the texture
    // comes first, and the model, angles and scale are in place before rendering starts.
    EXPECT_EQ(platform->calls,
              (std::vector<std::string>{"createTexture 800x600", "loadModel assets/3d_models/camera.glb",
                                        "setRotation 1 2 3", "setBaseRotation 4 5 6", "setModelScale 1.5",
                                        "startRendering"}));
    EXPECT_FALSE(w->loading());
    EXPECT_EQ(w->textureId(), std::optional<int64_t>(7));
    EXPECT_FALSE(w->errorMessage());
    auto* view = qobject_cast<TextureView*>(shown(*w));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->textureId(), 7);
}

TEST_F(GyrosceneWidgetTest, StartFailuresBecomeErrorTexts) {
    struct Case {
        const char* name;
        std::function<void(FakeGyroscenePlatform&)> arrange;
        std::string error;
        // Shows where the start stopped: 1 after createTexture, 2 after loadModel, 6 when the
        // whole sequence ran and startRendering itself failed. It also proves that nothing further
        // is sent after a failure.
        size_t callsMade;
    };
    const std::vector<Case> cases = {
        {"no texture", [](auto& p) { p.textureAnswer = std::nullopt; }, "Failed to create texture", 1},
        {"model refused", [](auto& p) { p.loadAnswer = false; }, "Failed to load model", 2},
        {"load error",
         [](auto& p) {
             // The message ends in a line break of its own, which is why the expected text has an
             // empty line before "null". The NO_MODEL error further down is shown in the one-line
             // PlatformException form instead.
             p.loadThrows = [] {
                 throw ChannelPlatformException(
                     "LOAD_FAILED", QStringLiteral("Failed to load model: fail: header\n"), EncodableValue());
             };
         },
         "Error: LOAD_FAILED\nFailed to load model: fail: header\n\nnull", 2},
        {"start refused", [](auto& p) { p.startAnswer = false; }, "Failed to start rendering", 6},
        {"start error",
         [](auto& p) {
             p.startThrows = [] {
                 throw ChannelPlatformException("NO_MODEL", QStringLiteral("Model not loaded"),
                                                EncodableValue());
             };
         },
         "Error: PlatformException(NO_MODEL, Model not loaded, null, null)", 6},
        {"other failure", [](auto& p) { p.loadThrows = [] { throw StateError(QStringLiteral("gone")); }; },
         "Error: Bad state: gone", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row starts its call list empty; the widget of the previous row is
        // gone by then.
        platform = std::make_shared<FakeGyroscenePlatform>();
        GyroscenePlatform::setInstance(platform);
        c.arrange(*platform);
        auto w = makeWidget();
        EXPECT_FALSE(w->loading());
        // The placeholder turns a missing error into a readable mismatch.
        EXPECT_EQ(w->errorMessage().value_or("<none>").toStdString(), c.error);
        EXPECT_EQ(platform->calls.size(), c.callsMade);
        auto* label = qobject_cast<QLabel*>(shown(*w));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.error);
        // Plain text keeps characters of an error message from being read as markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(GyrosceneWidgetTest, DisposedWhileCreatingChangesNothingAndStillDisposes) {
    platform->holdCreate = true;
    auto w = makeWidget();
    EXPECT_TRUE(w->loading());
    EXPECT_EQ(w->findChild<QStackedLayout*>()->currentIndex(), 0) << "progress while loading";
    // Destroys the widget while its start still waits for the texture. The next check runs without
    // settling, so stopRendering and dispose must be sent during destruction itself.
    w.reset();
    EXPECT_EQ(platform->calls,
              (std::vector<std::string>{"createTexture 800x600", "stopRendering", "dispose"}));
    // Wakes the suspended start after its widget is gone; it must end there without loading a
    // model or touching the widget.
    platform->releaseCreate();
    test::settle();
    EXPECT_EQ(platform->calls.size(), 3u) << "the held start went no further";
}

TEST_F(GyrosceneWidgetTest, UpdatesSendOnlyQuaternionsAndScale) {
    auto w = makeWidget();
    platform->calls.clear();
    GyrosceneWidgetParams next = params;
    // Changed angles and a changed texture size send nothing once the widget is running.
    next.roll = 40;
    next.baseYaw = 50;
    next.textureWidth = 100;
    w->setParams(next);
    test::settle();
    EXPECT_TRUE(platform->calls.empty());

    // Each of the three changed values sends one call, and a quaternion goes out whole: changing
    // only z to 0.5 sends 0 0 0.5 1, with w at its default of 1. The roll of 40 is still in these
    // parameters and still sends nothing.
    next.quaternionZ = 0.5;
    next.baseQuaternionX = 0.25;
    next.modelScale = 2;
    w->setParams(next);
    test::settle();
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"setQuaternion 0 0 0.5 1",
                                                         "setBaseQuaternion 0.25 0 0 1", "setModelScale 2"}));
}

TEST_F(GyrosceneWidgetTest, TextureIdZeroIsARealId) {
    // Only an absent id means "no texture"; the view is shown for id 0.
    platform->textureAnswer = 0;
    auto w = makeWidget();
    EXPECT_EQ(w->textureId(), std::optional<int64_t>(0));
    EXPECT_NE(qobject_cast<TextureView*>(shown(*w)), nullptr);
}

// Through the real plug-in: the widget shows rendered frames of the shipped model.
TEST(GyrosceneWidgetLive, ShowsTheRenderedModel) {
    PluginHost host;
    QString error;
    ASSERT_TRUE(host.loadPlugin("gyroscene", &error)) << error.toStdString();
    // The channel platform is given a pointer to the local host, so the instance has to be cleared
    // before the host goes out of scope.
    GyroscenePlatform::setInstance(std::make_shared<MethodChannelGyroscene>(&host));
    GyrosceneWidgetParams params;
    params.modelPath =
        QCoreApplication::applicationDirPath() + "/data/app_assets/assets/3d_models/camera.glb";
    params.textureWidth = 160;
    params.textureHeight = 120;
    auto w = std::make_unique<GyrosceneWidget>(host.textures(), params);
    w->resize(160, 120);
    w->show();
    // Loading ends on success and on failure alike, so the error is looked at next.
    ASSERT_TRUE(test::waitUntil([&] { return !w->loading(); }, 20000));
    if (w->errorMessage() && w->errorMessage()->contains("INIT_FAILED")) {
        GyroscenePlatform::setInstance(nullptr);
        GTEST_SKIP() << "no EGL display with GLES2 on this machine";
    }
    ASSERT_FALSE(w->errorMessage()) << w->errorMessage()->toStdString();
    auto* view = w->findChild<TextureView*>();
    ASSERT_NE(view, nullptr);
    // A frame can arrive before the model is drawn, so this waits for a visible pixel at the
    // centre of the 160x120 picture, (80, 60).
    ASSERT_TRUE(test::waitUntil(
        [&] { return !view->lastFrame().isNull() && qAlpha(view->lastFrame().pixel(80, 60)) != 0; }, 20000));
    w.reset();
    // Destroying the widget does not wait for the plug-in; an empty registry shows that its
    // texture has really been released.
    ASSERT_TRUE(test::waitUntil([&] { return host.textures().textureCount() == 0; }, 5000));
    test::settle();  // lets the disposal replies arrive before the host goes
    GyroscenePlatform::setInstance(nullptr);
}

#include "gyroscene_widget_test.moc"
