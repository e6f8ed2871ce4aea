#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "embedder/method_channel.h"
#include "embedder/plugin_registrar.h"
#include "usb_api.h"

namespace plugwatch {

// Answers the "plugwatch" channel: "getPlatformVersion" and "listUsbDevices". A scan opens every
// device, so it runs on the plug-in's own worker thread and answers from there when done; the
// UI thread never waits for it.
class PlugwatchPlugin : public zv::embedder::Plugin {
public:
    // Creates the channel on the registrar's messenger and hands the plug-in to the registrar.
    static void RegisterWithRegistrar(zv::embedder::PluginRegistrar* registrar, UsbApiFactory usbFactory);

    PlugwatchPlugin(std::unique_ptr<zv::embedder::MethodChannel> channel, UsbApiFactory usbFactory);
    // Stops taking calls, finishes the scans already asked for, joins the worker.
    ~PlugwatchPlugin() override;

    void HandleMethodCall(const zv::embedder::MethodCall& call,
                          std::unique_ptr<zv::embedder::MethodResult> result);

private:
    void post(std::function<void()> job);
    void run();

    std::unique_ptr<zv::embedder::MethodChannel> channel_;
    UsbApiFactory usbFactory_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace plugwatch
