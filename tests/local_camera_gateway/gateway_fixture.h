#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/app_logger.h"
#include "local_camera_gateway/fake_sdk_platform.h"

namespace zv::test {

// What the application logged while it was installed.
class LogCapture {
public:
    struct Entry {
        QString message;
        QString tag;
        LogLevel level;
        std::optional<QString> error;
        std::optional<LogData> data;
    };

    LogCapture() {
        AppLogger::instance().setDeveloperLog([this](const LogEntry& e) {
            entries.push_back({e.message(), e.tag(), e.level(), e.error(), e.data()});
        });
    }
    ~LogCapture() { AppLogger::instance().setDeveloperLog({}); }

    std::vector<Entry> withTag(const QString& tag) const {
        std::vector<Entry> out;
        for (const auto& e : entries) {
            if (e.tag == tag) out.push_back(e);
        }
        return out;
    }

    std::vector<Entry> entries;
};

// Installs a fresh fake camera SDK back end for every test.
class SdkTest : public ::testing::Test {
protected:
    SdkTest() : sdk(std::make_shared<FakeSdkPlatform>()) { ZantriSDKPlatform::setInstance(sdk); }

    std::shared_ptr<FakeSdkPlatform> sdk;
    LogCapture logs;
};

}  // namespace zv::test
