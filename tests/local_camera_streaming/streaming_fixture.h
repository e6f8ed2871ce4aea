/*
 * Supplies the Google Test base for streaming tests that run against a simulated SDK. A test first
 * calls load(), which writes a JSON scenario, points the plug-in at it through an environment
 * variable and resolves the frame counters. It can then call openStreaming(), which takes one
 * camera to a running stream. Open completions come back through the host's method call handler,
 * which raises the counter that openStreaming() waits on.
 */
#pragma once

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "frame_stats.h"
#include "support/test_support.h"

namespace zv::test {

struct SimFormatSpec {
    const char* name;
    int code;
    int width;
    int height;
    int rate;
};

// A plug-in host running the simulated SDK with one camera of the given formats and grab script.
class SimulatedCameraTest : public ::testing::Test {
protected:
    // The formats and grab script must be complete JSON values, while extraCamerasJson is pasted
    // right after the first camera's closing brace and so has to begin with a comma. A failed
    // ASSERT leaves only this method, so the calling test keeps running.
    void load(const std::string& formatsJson, const std::string& grabScriptJson = "[]",
              const std::string& extraCamerasJson = "") {
        const std::string path = dir_.path().toStdString() + "/scenario.json";
        std::ofstream(path)
            << R"({"timing": {"openMs": 1}, "cameras": [{"name": "Cam", "devicePath": "/dev/video0",
            "formats": )"
            << formatsJson << R"(, "grabScript": )" << grabScriptJson << "}" << extraCamerasJson << "]}";
        ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
        host_ = std::make_unique<PluginHost>();
        host_->setMethodCallHandler("zantrisdk", [this](MethodCall call) -> QCoro::Task<EncodableValue> {
            if (call.method_name() == "onOperationComplete") {
                if (const EncodableMap* m = call.argumentsMap()) {
                    const EncodableValue* type = m->find("type");
                    if (type && type->isString() && *type->getIf<std::string>() == "camera_open_complete")
                        ++opened_;
                }
            }
            co_return EncodableValue();
        });
        QString error;
        ASSERT_TRUE(host_->loadPlugin("zantrisdk", &error)) << error.toStdString();
        ::unsetenv("ZANTRISDK_SIM_CONFIG");
        statsFn_ = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host_->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        auto reset = reinterpret_cast<ZantrisdkSimResetFrameStatsFn>(
            host_->resolveSymbol("zantrisdk", "zantrisdk_sim_reset_frame_stats"));
        ASSERT_NE(statsFn_, nullptr);
        ASSERT_NE(reset, nullptr);
        reset();
    }

    void TearDown() override {
        if (host_) host_->shutdown();
    }

    int32_t invokeInt(const char* method, EncodableValue args = {}) {
        const EncodableValue v = await(host_->invokeMethod("zantrisdk", method, std::move(args)));
        // -999 marks a reply that is not a 32-bit integer, so it cannot pass for the 0 or 1
        // expected below.
        return v.isInt32() ? *v.getIf<int32_t>() : -999;
    }

    // Opens camera `index` of the scenario, selects a format and starts SDK streaming.
    int32_t openStreaming(int index = 0, int formatIndex = 0) {
        await(host_->invokeMethod("zantrisdk", "discoverCameraDevices"));
        const int32_t h = invokeInt("initializeCameraDevice", index);
        // The count is taken before openCamera, so a completion that arrives before the wait
        // begins still counts as new.
        const int before = opened_;
        EXPECT_EQ(invokeInt("openCamera", h), 1);
        EXPECT_TRUE(waitUntil([&] { return opened_ > before; }, 10000));
        EXPECT_EQ(invokeInt("setFormat", EncodableList{h, formatIndex}), 0);
        EXPECT_EQ(invokeInt("startStreaming", h), 0);
        return h;
    }

    ZantrisdkSimFrameStats stats() const {
        ZantrisdkSimFrameStats s{};
        statsFn_(&s);
        return s;
    }

    static int openDescriptorCount() {
        // The result includes the entries for . and .. and the descriptor opendir itself holds, so
        // only differences between two calls are meaningful; 0 means the directory could not be
        // opened.
        int count = 0;
        if (DIR* d = ::opendir("/proc/self/fd")) {
            while (::readdir(d) != nullptr) ++count;
            ::closedir(d);
        }
        return count;
    }

    QTemporaryDir dir_;
    std::unique_ptr<PluginHost> host_;
    ZantrisdkSimFrameStatsFn statsFn_ = nullptr;
    int opened_ = 0;
};

}  // namespace zv::test
