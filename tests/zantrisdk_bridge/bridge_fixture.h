/*
 * Lets a test play the native side of the SDK: it sets the channel's answers, starts a call
 * through the facade and then delivers completion or progress events for a handle.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "recording_channel.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace zv::test {

// The process-wide facade over a channel implementation whose channel is a recording fake.
class BridgeTest : public ::testing::Test {
protected:
    // Short, so that tests of the open time-out end quickly.
    static constexpr int kOpenLimitMs = 60;

    void SetUp() override {
        auto fake = std::make_unique<RecordingChannel>();
        // The platform takes ownership on the next line, so the raw pointer is taken first.
        channel = fake.get();
        platform = std::make_shared<MethodChannelZantriSDK>(std::move(fake), kOpenLimitMs);
        ZantriSDKPlatform::setInstance(platform);
    }

    void TearDown() override { settle(); }

    // Passing nullopt leaves the field out of the event, which is how tests send incomplete
    // completions.
    EncodableValue complete(const char* type, int handle, std::optional<int> result = 0,
                            std::optional<std::string> error = std::nullopt) {
        EncodableMap args{{"type", type}, {"handleId", handle}};
        if (result) args.insert_or_assign("result", *result);
        if (error) args.insert_or_assign("error", *error);
        return channel->deliver("onOperationComplete", args);
    }

    EncodableValue progress(const char* type, int handle, int value) {
        return channel->deliver("onProgressUpdate",
                                EncodableMap{{"type", type}, {"progress", value}, {"handleId", handle}});
    }

    ZantriSDK& sdk = ZantriSDK::instance();
    RecordingChannel* channel = nullptr;
    std::shared_ptr<MethodChannelZantriSDK> platform;
    const ZnCameraHandle h7{7};
};

}  // namespace zv::test
