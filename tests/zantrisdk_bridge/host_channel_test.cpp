#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "recording_channel.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace zv::test {
namespace {

// The channel adapter over the real plug-in host and the simulated SDK plug-in.
class HostChannel : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host.loadPlugin("zantrisdk", &error)) << error.toStdString();
    }
    void TearDown() override { host.shutdown(); }

    std::shared_ptr<MethodChannelZantriSDK> backEnd() {
        return std::make_shared<MethodChannelZantriSDK>(std::make_unique<PluginHostZantrisdkChannel>(host),
                                                        5000);
    }

    PluginHost host;
};

TEST_F(HostChannel, ReplacingTheBackEndKeepsCallBacksFlowing) {
    ZantriSDKPlatform::setInstance(backEnd());
    ZantriSDKPlatform::setInstance(backEnd());  // the first one goes away here
    auto& sdk = ZantriSDK::instance();
    const QStringList cameras = await(sdk.discoverCameraDevices());
    ASSERT_FALSE(cameras.isEmpty());
    const ZnCameraHandle handle = await(sdk.initializeCameraDevice(0));
    ASSERT_TRUE(handle.isValid()) << handle.value;
    // Opening completes only through the plug-in's call-back.
    EXPECT_EQ(outcomeOf(sdk.openCamera(handle)), "ok");
    EXPECT_EQ(outcomeOf(sdk.closeCamera(handle)), "ok");
    EXPECT_EQ(outcomeOf(sdk.releaseCameraHandle(handle)), "ok");
}

}  // namespace
}  // namespace zv::test
