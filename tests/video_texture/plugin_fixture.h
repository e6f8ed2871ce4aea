/*
 * Starts a plug-in host for each test, loads the simulated SDK and Framepost into it, and offers
 * helpers to stream the camera, read the SDK's frame counters and fetch the picture a texture
 * shows. The order in SetUp matters: the scenario must be written and named in the environment
 * before the SDK loads, and its symbols can be resolved only afterwards.
 */
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "support/test_support.h"

namespace zv::test {

// A plug-in host with the simulated SDK (one YUY2 camera) and the video output stand-in loaded,
// Framepost's channel pointed at it.
class VideoPluginTest : public ::testing::Test {
protected:
    // The scenario text in SetUp repeats this size as plain numbers, so the two must be changed
    // together.
    static constexpr int kCameraWidth = 64;
    static constexpr int kCameraHeight = 32;

    void SetUp() override {
        const std::string path = dir_.path().toStdString() + "/scenario.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the SDK plug-in loads.
        std::ofstream(path)
            << R"({"timing": {"openMs": 1}, "cameras": [{"name": "Cam", "devicePath": "/dev/video0",
            "formats": [{"width": 64, "height": 32, "framerate": 200, "format": "YUY2"}]}]})";
        ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
        host_ = std::make_unique<PluginHost>();
        // Counts finished operations; openStreamingCamera waits for this count to rise.
        host_->setMethodCallHandler("zantrisdk", [this](MethodCall call) -> QCoro::Task<EncodableValue> {
            if (call.method_name() == "onOperationComplete") ++completions_;
            co_return EncodableValue();
        });
        QString error;
        ASSERT_TRUE(host_->loadPlugin("zantrisdk", &error)) << error.toStdString();
        ::unsetenv("ZANTRISDK_SIM_CONFIG");
        ASSERT_TRUE(host_->loadPlugin("framepost", &error)) << error.toStdString();
        stats_ = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host_->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        ASSERT_NE(stats_, nullptr);
        // Clears the counters, so a test can compare them with exact numbers.
        reinterpret_cast<ZantrisdkSimResetFrameStatsFn>(
            host_->resolveSymbol("zantrisdk", "zantrisdk_sim_reset_frame_stats"))();
        Framepost::setNativeEntries(std::nullopt);
        Framepost::setLibraryName(QString::fromLatin1(Framepost::kLibraryName));
        Framepost::useHost(host_.get());
    }

    void TearDown() override {
        if (host_) host_->shutdown();
        Framepost::setInvoke({});
    }

    int invokeInt(const char* method, EncodableValue args = {}) {
        const EncodableValue v = await(host_->invokeMethod("zantrisdk", method, std::move(args)));
        // A value other than the 0 and 1 that callers expect, so an answer of the wrong type fails
        // their checks.
        return v.isInt32() ? *v.getIf<std::int32_t>() : -999;
    }

    // Opens the simulated camera and starts it streaming; answers its handle.
    int openStreamingCamera() {
        await(host_->invokeMethod("zantrisdk", "discoverCameraDevices"));
        const int handle = invokeInt("initializeCameraDevice", 0);
        // Read before the call, because the completion may arrive before the wait begins and would
        // then be missed.
        const int before = completions_;
        // The answer 1 only says that opening has begun; the format is set after
        // onOperationComplete has come.
        EXPECT_EQ(invokeInt("openCamera", handle), 1);
        EXPECT_TRUE(waitUntil([&] { return completions_ > before; }, 10000));
        EXPECT_EQ(invokeInt("setFormat", EncodableList{handle, 0}), 0);
        EXPECT_EQ(invokeInt("startStreaming", handle), 0);
        return handle;
    }

    ZantrisdkSimFrameStats stats() const {
        ZantrisdkSimFrameStats s{};
        stats_(&s);
        return s;
    }

    QImage shown(std::int64_t textureId) { return host_->textures().sharedFrame(textureId); }

    static bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

    // A DMA-like frame: the bytes in a fresh memfd.
    static int memfdWith(const std::vector<std::uint8_t>& bytes) {
        const int fd = ::memfd_create("test-frame", MFD_CLOEXEC);
        if (fd < 0) return -1;
        // A short write counts as a failure, so a caller never gets a descriptor with part of a
        // frame.
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ::close(fd);
            return -1;
        }
        // The caller owns the descriptor until an upload takes it over.
        return fd;
    }

    QTemporaryDir dir_;
    std::unique_ptr<PluginHost> host_;
    ZantrisdkSimFrameStatsFn stats_ = nullptr;
    int completions_ = 0;
};

}  // namespace zv::test
