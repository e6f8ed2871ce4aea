// The plugwatch plug-in with its libusb calls replaced by devices the tests set.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "embedder/method_channel.h"
#include "embedder/plugin_registrar.h"
#include "embedder/standard_codec.h"
#include "fed_usb.h"
#include "plugwatch_plugin.h"

using namespace zv::embedder;

namespace {

// Owns copies of the two strings, so the caller's array need not outlive the call that set it. The
// pointers inside d may dangle afterwards; they are compared with null and not read.
struct Device {
    PlugwatchFedDevice d;
    std::string manufacturer;
    std::string product;
};

// Guards all the globals below. Tests change them from their own thread while a scan reads them on
// the plug-in's thread.
std::mutex g_mutex;
std::condition_variable g_cv;
bool g_initFails = false;
bool g_listFails = false;
std::vector<Device> g_devices;
std::vector<uint8_t> g_raw;
bool g_hold = false;
int g_waiting = 0;

class FedUsbApi : public plugwatch::UsbApi {
public:
    // Takes a snapshot of the devices, so the indices used during this scan stay valid if a test
    // sets another list meanwhile. g_listFails is not part of the snapshot: it is read after the
    // wait in getDeviceList().
    bool init() override {
        std::lock_guard lock(g_mutex);
        devices_ = g_devices;
        return !g_initFails;
    }
    std::optional<size_t> getDeviceList() override {
        std::unique_lock lock(g_mutex);
        ++g_waiting;
        // The wait gives up the mutex while blocked, which lets a test read the waiting count and
        // lift the hold. A scan that is not held passes straight through, raising the count for a
        // moment only.
        g_cv.wait(lock, [] { return !g_hold; });
        --g_waiting;
        if (g_listFails) return std::nullopt;
        return devices_.size();
    }
    bool getDeviceDescriptor(size_t i, plugwatch::UsbDeviceDescriptor& out) override {
        const auto& d = devices_[i].d;
        if (d.descriptorFails) return false;
        out.idVendor = d.vendorId;
        out.idProduct = d.productId;
        out.iManufacturer = d.manufacturerIndex;
        out.iProduct = d.productIndex;
        return true;
    }
    bool open(size_t i) override {
        // Remembers which device the following string reads refer to, as they are passed just a
        // string index.
        open_ = i;
        return !devices_[i].d.openFails;
    }
    // A negative result stands for a failed read, given for an unknown index or a string set as
    // null. Otherwise the text is cut to leave room for the terminator, and the length returned
    // leaves the terminator out: "Cypress" with length 4 gives "Cyp" and 3.
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override {
        const Device& dev = devices_[open_];
        const char* text = nullptr;
        if (index == dev.d.manufacturerIndex)
            text = dev.d.manufacturer ? dev.manufacturer.c_str() : nullptr;
        else if (index == dev.d.productIndex)
            text = dev.d.product ? dev.product.c_str() : nullptr;
        if (!text) return -9;
        int n = static_cast<int>(std::min<size_t>(std::strlen(text), static_cast<size_t>(length - 1)));
        std::memcpy(data, text, static_cast<size_t>(n));
        data[n] = 0;
        return n;
    }
    void close() override {}
    uint8_t getBusNumber(size_t i) override { return devices_[i].d.bus; }
    uint8_t getDeviceAddress(size_t i) override { return devices_[i].d.address; }
    void freeDeviceList() override {}
    void exit() override {}

private:
    std::vector<Device> devices_;
    size_t open_ = 0;
};

std::unique_ptr<plugwatch::UsbApi> createFed() { return std::make_unique<FedUsbApi>(); }

// Answers with the raw value when one is set, else lets the real plug-in answer.
class RawAnswerPlugin : public Plugin {
public:
    // Takes over the handler of the "plugwatch" channel, so it has to be created after the inner
    // plug-in. inner is a borrowed pointer: the registrar owns the object, and it must live as
    // long as this handler can be called.
    RawAnswerPlugin(PluginRegistrar* registrar, plugwatch::PlugwatchPlugin* inner)
        : channel_(std::make_unique<MethodChannel>(registrar->messenger(), "plugwatch")) {
        channel_->SetMethodCallHandler([inner](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            std::vector<uint8_t> raw;
            {
                // Copies the bytes and releases the mutex before answering, because the inner
                // plug-in's scan locks the same non-recursive mutex.
                std::lock_guard lock(g_mutex);
                raw = g_raw;
            }
            if (call.method_name() == "listUsbDevices" && !raw.empty()) {
                result->Success(StandardCodec::decodeValue(raw));
            } else {
                inner->HandleMethodCall(call, std::move(result));
            }
        });
    }

private:
    std::unique_ptr<MethodChannel> channel_;
};

}  // namespace

#define FED_EXPORT extern "C" __attribute__((visibility("default")))

ZV_PLUGIN_DEFINE_ABI();

FED_EXPORT void PlugwatchfedPluginRegisterWithRegistrar(ZvPluginRegistrarRef handle) {
    PluginRegistrar* registrar = PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    auto channel = std::make_unique<MethodChannel>(registrar->messenger(), "plugwatch");
    auto plugin = std::make_unique<plugwatch::PlugwatchPlugin>(std::move(channel), &createFed);
    // The raw pointer has to be taken before the move below empties the unique_ptr.
    auto* inner = plugin.get();
    registrar->AddPlugin(std::move(plugin));
    registrar->AddPlugin(std::make_unique<RawAnswerPlugin>(registrar, inner));
}

FED_EXPORT void plugwatchfed_set_devices(bool initFails, bool listFails, const PlugwatchFedDevice* devices,
                                         size_t count) {
    std::lock_guard lock(g_mutex);
    g_initFails = initFails;
    g_listFails = listFails;
    g_devices.clear();
    for (size_t i = 0; i < count; ++i) {
        // A null string is stored as empty text, while the copied d keeps the null that later
        // marks the read as failing.
        g_devices.push_back({devices[i], devices[i].manufacturer ? devices[i].manufacturer : "",
                             devices[i].product ? devices[i].product : ""});
    }
}

FED_EXPORT void plugwatchfed_set_raw_answer(const uint8_t* encoded, size_t size) {
    std::lock_guard lock(g_mutex);
    // A null pointer with size 0 is a valid empty range, so this same line clears the answer.
    g_raw.assign(encoded, encoded + size);
}

FED_EXPORT void plugwatchfed_hold_scans(bool hold) {
    {
        std::lock_guard lock(g_mutex);
        g_hold = hold;
    }
    // Wakes all the held scans, not just one; each checks g_hold again, so a call that sets the
    // hold wakes nobody for good.
    g_cv.notify_all();
}

FED_EXPORT int plugwatchfed_scans_waiting() {
    std::lock_guard lock(g_mutex);
    return g_waiting;
}
