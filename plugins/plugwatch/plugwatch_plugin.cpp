/*
 * Answers method calls on a channel and moves the slow one, the USB scan, to a worker thread.
 * HandleMethodCall() wraps a scan in a job, post() queues it and run() takes jobs in order of
 * arrival, one at a time. mutex_ guards jobs_ and stopping_, and wake_ signals a change to either.
 * The destructor has to cut off new calls before it stops the worker.
 */
#include "plugwatch_plugin.h"

#include "usb_device_list.h"

namespace plugwatch {

using zv::embedder::EncodableValue;
using zv::embedder::MethodCall;
using zv::embedder::MethodChannel;
using zv::embedder::MethodResult;
using zv::embedder::PluginRegistrar;

void PlugwatchPlugin::RegisterWithRegistrar(PluginRegistrar* registrar, UsbApiFactory usbFactory) {
    auto channel = std::make_unique<MethodChannel>(registrar->messenger(), "plugwatch");
    auto plugin = std::make_unique<PlugwatchPlugin>(std::move(channel), usbFactory);
    registrar->AddPlugin(std::move(plugin));
}

PlugwatchPlugin::PlugwatchPlugin(std::unique_ptr<MethodChannel> channel, UsbApiFactory usbFactory)
    : channel_(std::move(channel)), usbFactory_(usbFactory) {
    channel_->SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        HandleMethodCall(call, std::move(result));
    });
}

PlugwatchPlugin::~PlugwatchPlugin() {
    // The handler captures this, so it is removed first; after that no channel call can post a job
    // behind the stop flag.
    channel_->SetMethodCallHandler(nullptr);
    {
        // Setting the flag under the lock keeps it from slipping in between the worker's test and
        // its sleep, where the wake-up would be lost.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PlugwatchPlugin::HandleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& method = call.method_name();
    if (method == "getPlatformVersion") {
        result->Success(EncodableValue("eLinux"));
    } else if (method == "listUsbDevices") {
        // std::function needs a copyable callable, and a lambda holding a unique_ptr is not, so
        // the result moves into a shared_ptr.
        std::shared_ptr<MethodResult> shared(std::move(result));
        UsbApiFactory factory = usbFactory_;
        post([shared, factory] {
            std::unique_ptr<UsbApi> usb = factory ? factory() : nullptr;
            shared->Success(usb ? EncodableValue(listUsbDevices(*usb))
                                : EncodableValue(zv::embedder::EncodableList{}));
        });
    } else {
        result->NotImplemented();
    }
}

void PlugwatchPlugin::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // The thread starts with the first job, so a plug-in that is never asked for a scan has none
    // to join.
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void PlugwatchPlugin::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The queue is tested rather than stopping_, so jobs still waiting at shutdown run and get
        // their answers.
        if (jobs_.empty()) return;  // stopping, nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs unlocked; otherwise post() would block its caller for the length of a scan.
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace plugwatch
