/*
 * Checks the record side of USB listing without loading a plug-in: how loose id values become
 * integers, what makes two records equal, and which platform a Plugwatch object talks to. The
 * platform test changes a process-wide instance and leaves it null at the end, so a test that
 * needs one must set its own.
 */
#include <limits>

#include <gtest/gtest.h>

#include "plugwatch/plugwatch.h"
#include "support/test_support.h"

using namespace zv;

// Reals are cut toward zero, and text is trimmed and read as decimal or, after one 0x prefix, as
// hex. Text must be a number as a whole: "12ab" gives 0, not 12. Whatever cannot be read gives 0
// instead of an error.
TEST(UsbDeviceInfoTest, IdsFollowTheIntegerRule) {
    struct Case {
        const char* name;
        std::optional<EncodableValue> value;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"int32", EncodableValue(int32_t{243}), 243},
        {"int64", EncodableValue(int64_t{70000}), 70000},
        {"real cut", EncodableValue(1204.7), 1204},
        {"negative real cut toward zero", EncodableValue(-3.9), -3},
        {"not a number", EncodableValue(std::numeric_limits<double>::quiet_NaN()), 0},
        {"hex text", EncodableValue("0x04B4"), 1204},
        {"hex text with spaces and capital X", EncodableValue(" 0X04b4 "), 1204},
        {"decimal text", EncodableValue("42"), 42},
        {"text that is not a number", EncodableValue("12ab"), 0},
        {"bare prefix", EncodableValue("0x"), 0},
        {"double prefix", EncodableValue("0x0x12"), 0},
        {"empty text", EncodableValue(""), 0},
        {"bool", EncodableValue(true), 0},
        {"list", EncodableValue(EncodableList{1}), 0},
        {"null", EncodableValue(), 0},
        {"absent", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // An absent value is passed as a null pointer, which is a different case from a present
        // value holding null.
        EXPECT_EQ(readUsbId(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
}

// Each copy changes one field, so a field left out of the comparison or the hash fails at its own
// index.
TEST(UsbDeviceInfoTest, EqualityAndHashCoverAllSixFields) {
    const UsbDeviceInfo base{1, 2, "m", "p", "d", QString("id")};
    EXPECT_EQ(base, base);
    std::vector<UsbDeviceInfo> changed(6, base);
    changed[0].vendorId = 9;
    changed[1].productId = 9;
    changed[2].manufacturer = "x";
    changed[3].product = "x";
    changed[4].description = "x";
    changed[5].deviceId.reset();
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_NE(changed[i], base) << i;
        EXPECT_NE(qHash(changed[i]), qHash(base)) << i;
    }
}

namespace {
// The length of the list it returns tells which instance answered.
class FixedPlatform : public PlugwatchPlatform {
public:
    explicit FixedPlatform(int n) : n_(n) {}
    QCoro::Task<QList<UsbDeviceInfo>> listDevices() override {
        co_return QList<UsbDeviceInfo>(n_, UsbDeviceInfo{});
    }

private:
    int n_;
};
}  // namespace

// A facade picks up the instance when constructed and keeps it. Clearing the instance makes new
// construction throw, while the two older facades still answer with 1 and 2 devices.
TEST(UsbDeviceInfoTest, FacadeKeepsThePlatformThatWasCurrentWhenMade) {
    PlugwatchPlatform::setInstance(std::make_shared<FixedPlatform>(1));
    Plugwatch first;
    PlugwatchPlatform::setInstance(std::make_shared<FixedPlatform>(2));
    Plugwatch second;
    PlugwatchPlatform::setInstance(nullptr);
    EXPECT_THROW(Plugwatch(), StateError);
    EXPECT_EQ(test::await(first.listDevices()).size(), 1);
    EXPECT_EQ(test::await(second.listDevices()).size(), 2);
}
