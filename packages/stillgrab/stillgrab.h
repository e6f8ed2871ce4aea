#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"

namespace zv {

// Encodes one frame into an image file in the plug-in's own download folder. The folder comes
// over the "stillgrab" channel; the format choice and the capture are direct calls into
// libstillgrab_plugin.so (opened by its bare name on first use, each entry point looked up once).
class Stillgrab {
public:
    static constexpr const char* kChannelName = "stillgrab";
    static constexpr const char* kLibraryName = "libstillgrab_plugin.so";

    // Sends one method call on the channel and gives its answer; channel errors are thrown.
    using Invoke = std::function<QCoro::Task<EncodableValue>(QString method, EncodableValue arguments)>;

    explicit Stillgrab(PluginHost* host);
    explicit Stillgrab(Invoke invoke);
    virtual ~Stillgrab() = default;

    // The folder the plug-in writes into; FormatException when the answer is not a text.
    virtual QCoro::Task<QString> getDownloadDirectory();
    // 0 BMP, 1 PNG, 2 JPG, 3 raw; answers the plug-in's code, 0 for success.
    // Both direct calls throw StateError when the library or its entry point is missing.
    // Virtual so that tests can stand in for the native library.
    virtual int setImageFormatPreference(int format);
    // Borrows the frame for the call only; on 0 the plug-in has written one new file.
    virtual int captureImage(const std::uint8_t* frame, int size, int width, int height, int pixelFormat);

private:
    Invoke invoke_;
};

// shared: the capture tools still hold it as a share.
inline const Provider<Stillgrab> stillgrabProvider{
    [](ProviderContainer& c) { return std::make_shared<Stillgrab>(&c.read(pluginHostProvider)); },
    "stillgrabProvider"};

}  // namespace zv
