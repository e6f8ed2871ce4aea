/*
 * Exercises USB listing from the plug-in's channel up to the Plugwatch bridge that turns the
 * answer into device records. One test loads the real plug-in and accepts whatever the machine has
 * attached; the fixture loads the fed one and sets its devices through C functions looked up by
 * name. Tests of the wire format inspect the encoded maps, while the bridge tests go through
 * MethodChannelPlugwatch on the same host. Because the fed plug-in keeps its settings in globals,
 * the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "embedder/standard_codec.h"
#include "fed_usb.h"
#include "plugwatch/plugwatch.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// The keys are compared in the map's iteration order, so this list has to stay alphabetical.
const std::vector<std::string> kKeysInWireOrder = {"description", "deviceId",  "manufacturer",
                                                   "product",     "productId", "vendorId"};

// The ASSERT leaves this helper but not the calling test, so a caller goes on to its next entry
// after a failure.
void expectWellFormed(const EncodableValue& entry) {
    const auto* map = entry.getIf<EncodableMap>();
    ASSERT_NE(map, nullptr) << debugString(entry);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *map) keys.push_back(std::get<std::string>(k));
    EXPECT_EQ(keys, kKeysInWireOrder);
    EXPECT_TRUE(map->find("vendorId")->isInt32());
    EXPECT_TRUE(map->find("productId")->isInt32());
    for (const char* text : {"description", "deviceId", "manufacturer", "product"}) {
        EXPECT_TRUE(map->find(text)->isString()) << text;
    }
}

// The fed plug-in: the real plug-in code, devices from the test.
class FedPlugwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host.loadPlugin("plugwatchfed", &error)) << error.toStdString();
        setDevices = reinterpret_cast<PlugwatchFedSetDevices>(
            host.resolveSymbol("plugwatchfed", "plugwatchfed_set_devices"));
        setRaw = reinterpret_cast<PlugwatchFedSetRawAnswer>(
            host.resolveSymbol("plugwatchfed", "plugwatchfed_set_raw_answer"));
        hold = reinterpret_cast<PlugwatchFedHoldScans>(
            host.resolveSymbol("plugwatchfed", "plugwatchfed_hold_scans"));
        waiting = reinterpret_cast<PlugwatchFedScansWaiting>(
            host.resolveSymbol("plugwatchfed", "plugwatchfed_scans_waiting"));
        ASSERT_TRUE(setDevices && setRaw && hold && waiting);
        // The settings are globals of the loaded library and may still hold the previous test's
        // values, so each test begins with no devices and no raw answer.
        setDevices(false, false, nullptr, 0);
        setRaw(nullptr, 0);
    }
    // The pointers are checked because this also runs when SetUp stopped early. Lifting the hold
    // lets a scan still blocked after a failed test finish before the host member is destroyed.
    void TearDown() override {
        if (hold) hold(false);
        if (setRaw) setRaw(nullptr, 0);
    }
    // An answer of another type is recorded as a failure and replaced by an empty list, so
    // std::get does not throw and a test expecting no devices still fails.
    EncodableList scan() {
        EncodableValue v = test::await(host.invokeMethod("plugwatch", "listUsbDevices"));
        EXPECT_TRUE(v.isList()) << debugString(v);
        return v.isList() ? std::get<EncodableList>(v) : EncodableList{};
    }

    PluginHost host;
    PlugwatchFedSetDevices setDevices = nullptr;
    PlugwatchFedSetRawAnswer setRaw = nullptr;
    PlugwatchFedHoldScans hold = nullptr;
    PlugwatchFedScansWaiting waiting = nullptr;
};

}  // namespace

TEST(RealPlugwatch, AnswersThroughTheHost) {
    PluginHost host;
    QString error;
    ASSERT_TRUE(host.loadPlugin("plugwatch", &error)) << error.toStdString();
    EXPECT_EQ(test::await(host.invokeMethod("plugwatch", "getPlatformVersion")), EncodableValue("eLinux"));
    // Whatever this machine's buses hold (none here), every entry has the six keys.
    EncodableValue devices =
        test::await(host.invokeMethod("plugwatch", "listUsbDevices", EncodableValue("ignored")));
    ASSERT_TRUE(devices.isList()) << debugString(devices);
    for (const auto& entry : std::get<EncodableList>(devices)) expectWellFormed(entry);
    std::printf("USB devices on this machine: %zu\n", std::get<EncodableList>(devices).size());
    // Method names are matched exactly, case included; an unknown or empty name surfaces as
    // MissingPluginException and not as an empty answer.
    for (const char* other : {"ListUsbDevices", "listusbdevices", "", "getplatformversion"}) {
        EXPECT_THROW(test::await(host.invokeMethod("plugwatch", other)), MissingPluginException) << other;
    }
}

TEST_F(FedPlugwatchTest, FedDevicesGiveTheSixKeysAndTheDescriptionRules) {
    // Six devices go in and five come out: an unreadable descriptor drops the device, while a
    // failed open or string read costs just the texts.
    const PlugwatchFedDevice devices[] = {
        // descriptorFails, vid, pid, iManufacturer, iProduct, manufacturer, product, openFails, bus, address
        {false, 0x04b4, 0x00f3, 1, 2, "Cypress", "FX3", false, 1, 5},
        {false, 0x1d6b, 0x0002, 0, 0, nullptr, nullptr, false, 1, 1},    // root hub: no strings
        {false, 0x2bdf, 0x0280, 0, 2, nullptr, "Cam Pro", false, 2, 3},  // product only
        {true, 0xffff, 0xffff, 1, 2, "Hidden", "Hidden", false, 2, 4},   // descriptor unreadable: left out
        {false, 0x2bdf, 0x0280, 1, 2, "Zantri", "Cam", true, 2, 9},      // cannot be opened
        {false, 0x2bdf, 0x0280, 1, 2, nullptr, "Cam", false, 3, 10},     // manufacturer read fails
    };
    setDevices(false, false, devices, std::size(devices));
    EncodableList list = scan();
    ASSERT_EQ(list.size(), 5u);
    for (const auto& entry : list) expectWellFormed(entry);

    struct Expected {
        int32_t vid, pid;
        const char* manufacturer;
        const char* product;
        const char* description;
        const char* deviceId;
    };
    // The description joins manufacturer and product with a space, uses the product alone when the
    // manufacturer is missing, and falls back to "USB Device" when both are. The id is made of bus
    // and address, so bus 2 and address 9 give "bus-2_addr-9".
    const Expected expected[] = {
        {0x04b4, 0x00f3, "Cypress", "FX3", "Cypress FX3", "bus-1_addr-5"},
        {0x1d6b, 0x0002, "", "", "USB Device", "bus-1_addr-1"},
        {0x2bdf, 0x0280, "", "Cam Pro", "Cam Pro", "bus-2_addr-3"},
        {0x2bdf, 0x0280, "", "", "USB Device", "bus-2_addr-9"},
        {0x2bdf, 0x0280, "", "Cam", "Cam", "bus-3_addr-10"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        // Compares the whole map, so an extra key or an id sent with another integer type would
        // fail as well.
        EXPECT_EQ(list[i], EncodableValue(EncodableMap{{"description", e.description},
                                                       {"deviceId", e.deviceId},
                                                       {"manufacturer", e.manufacturer},
                                                       {"product", e.product},
                                                       {"productId", e.pid},
                                                       {"vendorId", e.vid}}))
            << debugString(list[i]);
    }
}

// A failed init or listing cannot be told from a machine without devices by the answer. The third
// scan, with the same device and both failures off, shows that the empty lists came from the
// failures.
TEST_F(FedPlugwatchTest, LibusbFailuresAnswerAnEmptyListAsSuccess) {
    const PlugwatchFedDevice one[] = {{false, 1, 2, 0, 0, nullptr, nullptr, false, 1, 1}};
    setDevices(true, false, one, 1);
    EXPECT_TRUE(scan().empty());
    setDevices(false, true, one, 1);
    EXPECT_TRUE(scan().empty());
    setDevices(false, false, one, 1);
    EXPECT_EQ(scan().size(), 1u);
}

TEST_F(FedPlugwatchTest, ScanRunsOffTheUiThread) {
    // The hold has to be in place before the call, or the scan could finish before the test looks.
    hold(true);
    bool done = false;
    EncodableValue answer;
    // The lambda is kept in a variable because the coroutine reaches its captures through the
    // closure, which must live until the coroutine ends. The returned task is kept for the same
    // span.
    auto runner = [&]() -> QCoro::Task<> {
        auto call = host.invokeMethod(QStringLiteral("plugwatch"), QStringLiteral("listUsbDevices"));
        answer = co_await std::move(call);
        done = true;
    };
    auto task = runner();
    // The scan waits on the plug-in's thread; the UI thread goes on answering other calls.
    ASSERT_TRUE(test::waitUntil([&] { return waiting() == 1; }));
    // With the scan known to be blocked, an answer to a second call proves that the host's thread
    // is free; done must still be false afterwards.
    EXPECT_EQ(test::await(host.invokeMethod("plugwatch", "getPlatformVersion")), EncodableValue("eLinux"));
    EXPECT_FALSE(done);
    hold(false);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // No devices were set, so the released scan ends with an empty list and not with an error.
    EXPECT_EQ(answer, EncodableValue(EncodableList{}));
}

// The two devices differ in address alone, 5 and 6. Both must survive as separate records, with
// the difference showing in equality and in the hash.
TEST_F(FedPlugwatchTest, BridgeReadsTheAnswerIntoDeviceRecords) {
    const PlugwatchFedDevice devices[] = {
        {false, 0x04b4, 0x00f3, 1, 2, "Cypress", "FX3", false, 1, 5},
        {false, 0x04b4, 0x00f3, 1, 2, "Cypress", "FX3", false, 1, 6},
    };
    setDevices(false, false, devices, 2);
    Plugwatch plugwatch(std::make_shared<MethodChannelPlugwatch>(&host));
    QList<UsbDeviceInfo> list = test::await(plugwatch.listDevices());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0],
              (UsbDeviceInfo{0x04b4, 0xf3, "Cypress", "FX3", "Cypress FX3", QString("bus-1_addr-5")}));
    // Same vendor and product, told apart by the bus position.
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(list[1].deviceId, QString("bus-1_addr-6"));
    EXPECT_NE(qHash(list[0]), qHash(list[1]));
}

TEST_F(FedPlugwatchTest, BridgeReadsLooseAnswers) {
    // Encodes a value and has the plug-in answer with it in place of a scan. The plug-in copies
    // the bytes during the call, so the local buffer may go away afterwards.
    auto answerWith = [&](const EncodableValue& v) {
        auto bytes = embedder::StandardCodec::encodeValue(v);
        setRaw(bytes.data(), bytes.size());
    };
    Plugwatch plugwatch(std::make_shared<MethodChannelPlugwatch>(&host));

    // An encoded null still takes up a byte, so it counts as a set answer; the bridge reads it as
    // no devices.
    answerWith(EncodableValue());  // no answer
    EXPECT_TRUE(test::await(plugwatch.listDevices()).isEmpty());

    // Ids may arrive as text or number: 0x04B4 is 4*256 + 11*16 + 4 = 1204. Missing texts become
    // empty strings, but a missing deviceId stays absent.
    answerWith(EncodableList{EncodableMap{{"vendorId", "0x04B4"}, {"productId", 243}}});
    QList<UsbDeviceInfo> list = test::await(plugwatch.listDevices());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], (UsbDeviceInfo{1204, 243, "", "", "", std::nullopt}));

    // Numbers in text fields are turned into text, and a null description is treated like a
    // missing one.
    answerWith(
        EncodableList{EncodableMap{{"manufacturer", 5}, {"description", EncodableValue()}, {"deviceId", 7}}});
    list = test::await(plugwatch.listDevices());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].manufacturer, "5");
    EXPECT_EQ(list[0].description, "");
    EXPECT_EQ(list[0].deviceId, QString("7"));

    // Leniency ends at the shape of an entry: something other than a map, or a map with a key that
    // is not text, fails the whole call instead of being skipped.
    answerWith(EncodableList{EncodableValue("not a map")});
    EXPECT_THROW(test::await(plugwatch.listDevices()), FormatException);
    answerWith(EncodableList{EncodableMap{{int32_t{1}, "int key"}}});
    EXPECT_THROW(test::await(plugwatch.listDevices()), FormatException);
}

// The missing plug-in reaches the caller as an exception, unlike a null answer, which reads as an
// empty list.
TEST(PlugwatchBridge, WithoutAPlugInTheCallFails) {
    PluginHost host;  // nothing loaded
    Plugwatch plugwatch(std::make_shared<MethodChannelPlugwatch>(&host));
    EXPECT_THROW(test::await(plugwatch.listDevices()), MissingPluginException);
}
