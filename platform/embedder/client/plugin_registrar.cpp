/*
 * Wraps the host's registrar handles and keeps one PluginRegistrar for each in a single manager.
 * GetRegistrar builds the wrapper on first request and asks the host to report the handle's
 * destruction; that callback takes the wrapper out of the table and destroys it together with its
 * plug-ins.
 */
#include "embedder/plugin_registrar.h"

namespace zv::embedder {

PluginRegistrar::PluginRegistrar(ZvPluginRegistrarRef registrar)
    : registrar_(registrar),
      messenger_(std::make_unique<BinaryMessenger>(registrar->api->registrar_get_messenger(registrar))),
      textures_(
          std::make_unique<TextureRegistrar>(registrar->api->registrar_get_texture_registrar(registrar))) {}

PluginRegistrar::~PluginRegistrar() {
    // Plug-ins go first (newest first) while the messenger and textures they may use still exist.
    while (!plugins_.empty()) plugins_.pop_back();
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

PluginRegistrarManager* PluginRegistrarManager::GetInstance() {
    static PluginRegistrarManager instance;
    return &instance;
}

PluginRegistrar* PluginRegistrarManager::GetRegistrar(ZvPluginRegistrarRef handle) {
    // Held from the lookup to the insertion, so two threads asking for the same new handle cannot
    // both create a wrapper.
    std::lock_guard lock(mutex_);
    auto it = registrars_.find(handle);
    if (it != registrars_.end()) return it->second.get();
    auto registrar = std::make_unique<PluginRegistrar>(handle);
    PluginRegistrar* raw = registrar.get();
    registrars_.emplace(handle, std::move(registrar));
    // The manager passes itself as user data, which onRegistrarDestroyed casts back.
    handle->api->registrar_set_destruction_handler(handle, &PluginRegistrarManager::onRegistrarDestroyed,
                                                   this);
    return raw;
}

void PluginRegistrarManager::onRegistrarDestroyed(ZvPluginRegistrarRef handle, void* user) {
    auto* self = static_cast<PluginRegistrarManager*>(user);
    std::unique_ptr<PluginRegistrar> doomed;
    {
        std::lock_guard lock(self->mutex_);
        auto it = self->registrars_.find(handle);
        // A handle that is not in the table is ignored.
        if (it == self->registrars_.end()) return;
        doomed = std::move(it->second);
        self->registrars_.erase(it);
    }
    doomed.reset();  // outside the lock: plug-in destructors may call back into the manager
}

}  // namespace zv::embedder
