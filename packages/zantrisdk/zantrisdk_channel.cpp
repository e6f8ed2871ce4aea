#include "zantrisdk/zantrisdk_channel.h"

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"

namespace zv {

PluginHostZantrisdkChannel::PluginHostZantrisdkChannel(PluginHost& host) : host_(&host) {}

PluginHostZantrisdkChannel::~PluginHostZantrisdkChannel() = default;

QCoro::Task<embedder::EncodableValue> PluginHostZantrisdkChannel::invoke(QString method,
                                                                          embedder::EncodableValue arguments) {
    QPointer<PluginHost> host = host_;
    if (!host) throw MissingPluginException(method, QString::fromLatin1(kChannelName));
    co_return co_await host->invokeMethod(QString::fromLatin1(kChannelName), method, std::move(arguments));
}

void PluginHostZantrisdkChannel::setCallHandler(CallHandler handler) {
    if (!host_) return;
    if (!handler) {
        host_->setMethodCallHandler(QString::fromLatin1(kChannelName), {});
        return;
    }
    host_->setMethodCallHandler(QString::fromLatin1(kChannelName),
                                [handler = std::move(handler)](MethodCall call) -> QCoro::Task<EncodableValue> {
                                    co_return handler(call);
                                });
}

}  // namespace zv

#include "zantrisdk/zantrisdk_platform_interface.h"

namespace zv {

void bindZantriSDKToHost(PluginHost& host) {
    QPointer<PluginHost> bound(&host);
    ZantriSDKPlatform::setChannelFactory([bound]() -> std::unique_ptr<ZantrisdkChannel> {
        if (!bound) throw StateError(QStringLiteral("The plug-in host of the camera SDK is gone"));
        return std::make_unique<PluginHostZantrisdkChannel>(*bound);
    });
}

}  // namespace zv
