// The library's one entry point, called once by the host after loading it.
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "file_usb_api.h"
#include "plugwatch_plugin.h"
#include "usb_api_impl.h"

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void PlugwatchPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef registrar) {
    plugwatch::PlugwatchPlugin::RegisterWithRegistrar(
        zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(registrar),
        [] { return plugwatch::FileUsbApi::createOr(&plugwatch::UsbApiImpl::create); });
}
