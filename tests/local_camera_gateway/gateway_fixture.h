#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "local_camera_gateway/fake_sdk_platform.h"
#include "support/log_capture.h"

namespace zv::test {

// Installs a fresh fake camera SDK back end for every test.
class SdkTest : public ::testing::Test {
protected:
    SdkTest() : sdk(std::make_shared<FakeSdkPlatform>()) { ZantriSDKPlatform::setInstance(sdk); }

    std::shared_ptr<FakeSdkPlatform> sdk;
    LogCapture logs;
};

}  // namespace zv::test
