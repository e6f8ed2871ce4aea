/*
 * Drives listUsbDevices with a fake UsbApi, so that a scan can be checked without hardware. The
 * scan tests script devices and failures, run the scan, then look at two results: the ordered log
 * of calls and the returned list of maps. The fake answers by device index, except for string
 * reads, which go to the device last opened. The expected logs show how cleanup depends on how far
 * the scan got. The rules for the description text are checked separately, straight on
 * describeUsbDevice.
 */
#include "usb_device_list.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zv::embedder;

namespace {

// Records the libusb calls of one scan.
class RecordingUsb : public plugwatch::UsbApi {
public:
    // By default a device opens, has no strings and sits at bus 1, address 1.
    struct Dev {
        bool descriptorFails = false;
        uint16_t vid = 0, pid = 0;
        uint8_t iManufacturer = 0, iProduct = 0;
        int manufacturerResult = 0;  // > 0: that many bytes of manufacturer
        int productResult = 0;
        std::string manufacturer, product;
        bool openFails = false;
        uint8_t bus = 1, address = 1;
    };
    bool initFails = false;
    bool listFails = false;
    std::vector<Dev> devs;
    std::vector<std::string> calls;

    bool init() override {
        calls.push_back("init");
        return !initFails;
    }
    // An empty optional stands for a failed call, which is not the same as a list of zero devices.
    std::optional<size_t> getDeviceList() override {
        calls.push_back("list");
        if (listFails) return std::nullopt;
        return devs.size();
    }
    bool getDeviceDescriptor(size_t i, plugwatch::UsbDeviceDescriptor& out) override {
        calls.push_back("descriptor " + std::to_string(i));
        if (devs[i].descriptorFails) return false;
        out = {devs[i].vid, devs[i].pid, devs[i].iManufacturer, devs[i].iProduct};
        return true;
    }
    bool open(size_t i) override {
        calls.push_back("open " + std::to_string(i));
        // String reads carry no device index, so the fake remembers here which device they belong
        // to.
        current = i;
        return !devs[i].openFails;
    }
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override {
        // The requested length goes into the log too, so the expected sequences also pin the 256
        // bytes asked for.
        calls.push_back("string " + std::to_string(index) + " len " + std::to_string(length));
        const Dev& d = devs[current];
        // An index other than iManufacturer is answered as the product, so a device scripted with
        // both strings needs two different indexes.
        bool isManufacturer = index == d.iManufacturer;
        int result = isManufacturer ? d.manufacturerResult : d.productResult;
        const std::string& text = isManufacturer ? d.manufacturer : d.product;
        // Copies exactly the reported bytes, with no terminator. A scripted result must not exceed
        // the length of its text.
        if (result > 0) std::memcpy(data, text.data(), static_cast<size_t>(result));
        return result;
    }
    void close() override { calls.push_back("close"); }
    // Bus and address reads stay out of the log, so the expected sequences do not fix when they
    // happen.
    uint8_t getBusNumber(size_t i) override { return devs[i].bus; }
    uint8_t getDeviceAddress(size_t i) override { return devs[i].address; }
    void freeDeviceList() override { calls.push_back("free"); }
    void exit() override { calls.push_back("exit"); }

    size_t current = 0;
};

}  // namespace

TEST(UsbDeviceList, FollowsTheLibusbSequenceAndFreesEverything) {
    RecordingUsb usb;
    RecordingUsb::Dev cam;
    cam.vid = 0x04b4;
    cam.pid = 0x00f3;
    cam.iManufacturer = 1;
    cam.iProduct = 2;
    cam.manufacturer = "Zantri";
    cam.manufacturerResult = 6;
    cam.product = "FX3 bootXX";
    cam.productResult = 7;  // only the bytes the call reported
    cam.bus = 3;
    cam.address = 17;
    // Without a descriptor this device is neither opened nor listed, yet the scan goes on to the
    // next one.
    RecordingUsb::Dev broken;
    broken.descriptorFails = true;
    // A device that cannot be opened is still listed from its descriptor. Its strings are not read
    // although iManufacturer is 1, and no close follows the failed open.
    RecordingUsb::Dev locked;
    locked.openFails = true;
    locked.iManufacturer = 1;
    usb.devs = {cam, broken, locked};

    EncodableList list = plugwatch::listUsbDevices(usb);

    EXPECT_EQ(usb.calls, (std::vector<std::string>{
                             "init", "list", "descriptor 0", "open 0", "string 1 len 256", "string 2 len 256",
                             "close", "descriptor 1", "descriptor 2", "open 2", "free", "exit"}));
    ASSERT_EQ(list.size(), 2u);
    // Seven reported bytes of "FX3 bootXX" leave "FX3 boo", which the description joins to the
    // manufacturer with a space.
    EXPECT_EQ(list[0], EncodableValue(EncodableMap{{"description", "Zantri FX3 boo"},
                                                   {"deviceId", "bus-3_addr-17"},
                                                   {"manufacturer", "Zantri"},
                                                   {"product", "FX3 boo"},
                                                   {"productId", int32_t{0xf3}},
                                                   {"vendorId", int32_t{0x04b4}}}))
        << debugString(list[0]);
    EXPECT_EQ(list[1], EncodableValue(EncodableMap{{"description", "USB Device"},
                                                   {"deviceId", "bus-1_addr-1"},
                                                   {"manufacturer", ""},
                                                   {"product", ""},
                                                   {"productId", int32_t{0}},
                                                   {"vendorId", int32_t{0}}}));
}

TEST(UsbDeviceList, FailuresToStartOrListGiveAnEmptyList) {
    RecordingUsb noInit;
    noInit.initFails = true;
    // Two devices are present, so the empty result comes from the failure and not from having
    // nothing to list.
    noInit.devs.resize(2);
    EXPECT_TRUE(plugwatch::listUsbDevices(noInit).empty());
    // A failed init leaves nothing to undo, so not even exit is called.
    EXPECT_EQ(noInit.calls, (std::vector<std::string>{"init"}));

    RecordingUsb noList;
    noList.listFails = true;
    noList.devs.resize(2);
    EXPECT_TRUE(plugwatch::listUsbDevices(noList).empty());
    // Here init succeeded, so exit has to follow, but there is no list to free.
    EXPECT_EQ(noList.calls, (std::vector<std::string>{"init", "list", "exit"}));
}

TEST(UsbDeviceList, StringIndexZeroIsNeverReadAndFailedReadsStayEmpty) {
    RecordingUsb usb;
    RecordingUsb::Dev hub;  // both indexes 0
    RecordingUsb::Dev failing;
    failing.iManufacturer = 1;
    // A negative result is an error. It leaves the manufacturer empty and must not stop the
    // product from being read.
    failing.manufacturerResult = -9;
    failing.iProduct = 2;
    failing.product = "Cam";
    failing.productResult = 3;
    usb.devs = {hub, failing};
    EncodableList list = plugwatch::listUsbDevices(usb);
    EXPECT_EQ(std::count(usb.calls.begin(), usb.calls.end(), "string 1 len 256"), 1);
    // Both devices open, so both are closed, also the one with the failed read.
    EXPECT_EQ(std::count(usb.calls.begin(), usb.calls.end(), "close"), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*std::get<EncodableMap>(list[0]).find("description"), EncodableValue("USB Device"));
    EXPECT_EQ(*std::get<EncodableMap>(list[1]).find("manufacturer"), EncodableValue(""));
    EXPECT_EQ(*std::get<EncodableMap>(list[1]).find("description"), EncodableValue("Cam"));
}

TEST(UsbDeviceList, DescriptionRules) {
    struct Case {
        const char* manufacturer;
        const char* product;
        const char* description;
    };
    // The space appears only between two non-empty parts, and the fallback text only when both are
    // empty.
    const Case cases[] = {
        {"Acme", "Cam", "Acme Cam"},
        {"", "Cam", "Cam"},
        {"Acme", "", "Acme"},
        {"", "", "USB Device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugwatch::describeUsbDevice(c.manufacturer, c.product), c.description)
            << c.manufacturer << "|" << c.product;
    }
}
