#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "embedder/binary_messenger.h"
#include "embedder/plugin_api.h"
#include "embedder/texture_registrar.h"

namespace zv::embedder {

// Base of every plug-in object; the registrar owns it and destroys it at shutdown.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// Plug-in side wrapper of the registrar handle.
class PluginRegistrar {
public:
    explicit PluginRegistrar(ZvPluginRegistrarRef registrar);
    // Destroys the owned plug-ins in reverse order of AddPlugin.
    virtual ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    BinaryMessenger* messenger() { return messenger_.get(); }
    TextureRegistrar* texture_registrar() { return textures_.get(); }
    // Takes ownership; the plug-in lives until the host destroys the registrar.
    void AddPlugin(std::unique_ptr<Plugin> plugin);

    ZvPluginRegistrarRef handle() const { return registrar_; }

private:
    ZvPluginRegistrarRef registrar_;
    std::unique_ptr<BinaryMessenger> messenger_;
    std::unique_ptr<TextureRegistrar> textures_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// One PluginRegistrar per handle for the life of the handle. When the host destroys the handle the
// wrapper (and with it every plug-in it owns) is destroyed, after delivery to its channels stopped.
class PluginRegistrarManager {
public:
    static PluginRegistrarManager* GetInstance();

    PluginRegistrar* GetRegistrar(ZvPluginRegistrarRef handle);

private:
    static void onRegistrarDestroyed(ZvPluginRegistrarRef handle, void* user);
    std::mutex mutex_;
    std::map<ZvPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace zv::embedder
