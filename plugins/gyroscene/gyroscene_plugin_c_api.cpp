// The library's one entry point, called once by the host after loading it.
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "gyroscene_plugin.h"

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void GyroscenePluginRegisterWithRegistrar(
    ZvPluginRegistrarRef registrar) {
    gyroscene::GyroscenePlugin::RegisterWithRegistrar(
        zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(registrar));
}
