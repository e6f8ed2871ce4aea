/*
 * Exercises the renderer end to end on a tiny offscreen target: the fixture initializes it and
 * loads the shaders, drawTopHalf() renders one frame, and read() copies the pixels back for
 * comparison. Covering half the picture makes a flipped read-back visible, since colour must land
 * in rows 0 and 1 and transparent black in rows 2 and 3. Further tests cover refused input, the
 * PPM file, handing the context to another thread, repeated re-creation and start-up without a
 * usable DRM node.
 */
#include "egl_renderer.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gyroscene;

namespace {

// Must stay even so that the quad's lower edge falls between two pixel rows; the PPM test also
// spells this size out in its expected header.
constexpr int kSize = 4;

// Renderer with the viewer's shaders on a 4 x 4 offscreen target, or a skip reason.
class RendererTest : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the tests can use the
    // renderer without checking it again.
    void SetUp() override {
        renderer = std::make_unique<EGLRenderer>();
        // The capture is closed before the result is looked at, because GoogleTest allows one
        // stderr capture at a time and a test may start its own.
        testing::internal::CaptureStderr();
        const bool ok = renderer->initialize(kSize, kSize, false);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!ok)
            GTEST_SKIP() << "no EGL display with GLES2 here (no X server, DRM node or Mesa surfaceless): "
                         << err;
        ASSERT_TRUE(renderer->loadShaders(kViewerVertexShader, kViewerFragmentShader));
    }

    // A quad over the top half of the picture (y from 0 to 1 in clip space), every normal `n`.
    void drawTopHalf(std::array<float, 3> n, float r, float g, float b) {
        const std::vector<float> v = {-1, 0, 0, 1, 0, 0, 1, 1, 0, -1, 1, 0};
        std::vector<float> normals;
        for (int i = 0; i < 4; ++i) normals.insert(normals.end(), n.begin(), n.end());
        renderer->beginFrame();
        renderer->setMVP(Matrix4{});
        renderer->setLighting(0, 0, 2, 1, 1, 1);
        renderer->setObjectColor(r, g, b);
        renderer->renderMesh(v, normals, {0, 1, 2, 0, 2, 3});
        renderer->endFrame();
    }

    std::vector<uint8_t> read() {
        // The filler differs from cleared pixels, so a read-back that writes nothing cannot pass
        // for an empty picture.
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0xAB);
        renderer->readPixels(pixels.data(), kSize, kSize);
        return pixels;
    }

    static std::array<int, 4> pixel(const std::vector<uint8_t>& p, int x, int y) {
        // Four bytes per pixel, rows packed without padding: pixel (3, 3) starts at (3 * 4 + 3) *
        // 4 = 60, the last four of 64 bytes.
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {p[at], p[at + 1], p[at + 2], p[at + 3]};
    }

    // The tolerance of 2 absorbs rounding in the shader and framebuffer, e.g. 0.5 * 1.1 * 255 =
    // 140.25 against the expected 140.
    static void expectColour(const std::array<int, 4>& actual, const std::array<int, 4>& expected) {
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << "channel " << i;
    }

    std::unique_ptr<EGLRenderer> renderer;
};

}  // namespace

TEST_F(RendererTest, ReadBackIsTopRowFirstWithViewerLighting) {
    // Normal along the light: ambient 0.6 + diffuse 0.5 = 1.1 x colour.
    drawTopHalf({0, 0, 1}, 0.5f, 0.2f, 0.1f);
    auto p = read();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (y < kSize / 2)
                expectColour(pixel(p, x, y), {140, 56, 28, 255});
            else
                expectColour(pixel(p, x, y), {0, 0, 0, 0});  // cleared to transparent black
        }
    }
    // Normal across the light: ambient only.
    drawTopHalf({1, 0, 0}, 0.5f, 0.2f, 0.1f);
    p = read();
    // 0.6 * 0.5 * 255 = 76.5, 0.6 * 0.2 * 255 = 30.6 and 0.6 * 0.1 * 255 = 15.3, each within the
    // tolerance.
    expectColour(pixel(p, 0, 0), {77, 31, 15, 255});
    expectColour(pixel(p, 3, 3), {0, 0, 0, 0});
}

TEST_F(RendererTest, EmptyMeshAndNullDestinationAreLoggedNotDrawn) {
    testing::internal::CaptureStderr();
    renderer->beginFrame();
    // Three positions but no normals and no indices, which the renderer must refuse with a log
    // line.
    renderer->renderMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {});
    renderer->endFrame();
    renderer->readPixels(nullptr, kSize, kSize);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[EGLRenderer] Empty mesh data"), std::string::npos) << err;
    EXPECT_NE(err.find("[EGLRenderer] readPixels: buffer is null"), std::string::npos) << err;
    // All zeros shows both that the frame was cleared with nothing drawn and that reading still
    // works after the null call.
    const auto p = read();
    EXPECT_EQ(p, std::vector<uint8_t>(kSize * kSize * 4, 0));
}

TEST_F(RendererTest, PpmHasHeaderAndTopRowFirst) {
    drawTopHalf({0, 0, 1}, 1.0f, 0.0f, 0.0f);
    QTemporaryDir dir;
    const std::string path = dir.filePath("frame.ppm").toStdString();
    ASSERT_TRUE(renderer->saveFrameToPPM(path));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P6\n4 4\n255\n";
    // 11 header bytes plus 4 * 4 * 3 = 48 colour bytes gives 59; PPM has no alpha channel.
    ASSERT_EQ(bytes.size(), header.size() + kSize * kSize * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(static_cast<uint8_t>(bytes[header.size()]), 255);   // top-left red
    EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 3]), 0);  // bottom-right black
    EXPECT_FALSE(renderer->saveFrameToPPM("/nonexistent-dir/frame.ppm"));
}

TEST_F(RendererTest, ContextMovesBetweenThreads) {
    // An EGL context can be current on one thread at a time, so this thread has to let go before
    // the worker can take it.
    renderer->releaseContext();
    // Set last, so it stays false if the worker cannot take the context; join() makes the plain
    // variables safe to read afterwards.
    bool drawn = false;
    std::vector<uint8_t> p;
    std::thread t([&] {
        if (!renderer->makeContextCurrent()) return;
        drawTopHalf({0, 0, 1}, 0, 1, 0);
        p = read();
        renderer->releaseContext();
        drawn = true;
    });
    t.join();
    ASSERT_TRUE(drawn);
    // Full green times 1.1 clamps to 255.
    EXPECT_EQ(pixel(p, 1, 0)[1], 255);
    EXPECT_EQ(pixel(p, 1, 3)[3], 0);
}

namespace {

// Bytes of this process mapped writable and executable at once (a driver's code heap).
size_t writableExecutableBytes() {
    std::ifstream maps("/proc/self/maps");
    size_t total = 0;
    for (std::string line; std::getline(maps, line);) {
        unsigned long long from = 0, to = 0;
        char perms[5] = {};
        // Permissions read like "rwxp", so index 1 is write and index 2 is execute; four
        // characters plus the terminator fill perms.
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && perms[1] == 'w' &&
            perms[2] == 'x')
            total += to - from;
    }
    return total;
}

}  // namespace

TEST_F(RendererTest, RecreatedRendererMapsNoFreshCodeHeap) {
    // Every viewer restart makes a new renderer after the old one has terminated its display.
    auto recreate = [this] {
        // Destroy first: assigning over the old pointer would build the new renderer while the old
        // one still exists.
        renderer.reset();
        renderer = std::make_unique<EGLRenderer>();
        ASSERT_TRUE(renderer->initialize(kSize, kSize, false));
        ASSERT_TRUE(renderer->loadShaders(kViewerVertexShader, kViewerFragmentShader));
        drawTopHalf({0, 0, 1}, 1, 0, 0);
        EXPECT_EQ(pixel(read(), 0, 0)[0], 255);
    };
    drawTopHalf({0, 0, 1}, 1, 0, 0);
    // A fatal assertion leaves just the lambda, so the wrapper is needed to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(recreate());
    // Measured after one re-creation, so mappings made once per process do not count as growth.
    const size_t settled = writableExecutableBytes();
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(recreate());
    EXPECT_EQ(writableExecutableBytes(), settled);
}

TEST(RendererSetup, NoDrmNodeIsReported) {
    // With no usable node GBM is refused with its own line; whether a display is found after
    // that depends on the machine, so only the GBM step is checked.
    EGLRenderer renderer({"/nonexistent/renderD128", "/nonexistent/card0"});
    testing::internal::CaptureStderr();
    const bool ok = renderer.initialize(2, 2, false);
    // Progress and failures alike go to stderr.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string& out = err;
    EXPECT_NE(out.find("[EGLRenderer] Initializing 2x2 (offscreen mode)"), std::string::npos) << out;
    if (renderer.displayKind() != "default") {
        EXPECT_NE(out.find("[EGLRenderer] Trying DRM device: /nonexistent/renderD128"), std::string::npos)
            << out;
        EXPECT_NE(out.find("[EGLRenderer] Trying DRM device: /nonexistent/card0"), std::string::npos) << out;
        EXPECT_NE(err.find("[EGLRenderer] Failed to open any DRM device"), std::string::npos) << err;
        // With both nodes unusable, surfaceless is the one remaining kind that may succeed; any
        // other kind must come with a failed initialize().
        EXPECT_EQ(ok, renderer.displayKind() == "surfaceless");
    } else {
        EXPECT_TRUE(ok);
    }
}
