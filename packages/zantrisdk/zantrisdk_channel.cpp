/*
 * Carries requests to the "zantrisdk" channel of a plug-in host and passes the plug-in's calls to
 * an installed handler. bindZantriSDKToHost only registers a factory; the channel object is made
 * later, when the platform first needs it. The host is watched through a QPointer in both places
 * because it may be destroyed first.
 */
#include "zantrisdk/zantrisdk_channel.h"

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"

namespace zv {

PluginHostZantrisdkChannel::PluginHostZantrisdkChannel(PluginHost& host) : host_(&host) {}

PluginHostZantrisdkChannel::~PluginHostZantrisdkChannel() = default;

QCoro::Task<embedder::EncodableValue> PluginHostZantrisdkChannel::invoke(QString method,
                                                                         embedder::EncodableValue arguments) {
    auto call =
        invokeMethodOn(host_, QString::fromLatin1(kChannelName), std::move(method), std::move(arguments));
    co_return co_await std::move(call);
}

namespace {
// The handler's answer, or its exception, as the task the host awaits.
QCoro::Task<EncodableValue> answerCall(std::shared_ptr<const ZantrisdkChannel::CallHandler> handler,
                                       MethodCall call) {
    co_return (*handler)(call);
}
}  // namespace

void PluginHostZantrisdkChannel::setCallHandler(CallHandler handler) {
    // With the host gone there is nothing to register on, and the call does nothing.
    if (!host_) return;
    // An empty handler clears the registration, so no wrapper around an uncallable function is
    // installed.
    if (!handler) {
        host_->setMethodCallHandler(QString::fromLatin1(kChannelName), {});
        return;
    }
    // Each running answerCall shares ownership, so a handler replaced in the middle of a call
    // stays alive until that call ends.
    auto shared = std::make_shared<const CallHandler>(std::move(handler));
    host_->setMethodCallHandler(QString::fromLatin1(kChannelName),
                                [shared](MethodCall call) { return answerCall(shared, std::move(call)); });
}

}  // namespace zv

#include "zantrisdk/zantrisdk_platform_interface.h"

namespace zv {

void bindZantriSDKToHost(PluginHost& host) {
    QPointer<PluginHost> bound(&host);
    ZantriSDKPlatform::setChannelFactory([bound]() -> std::unique_ptr<ZantrisdkChannel> {
        // The factory may run long after binding, so the host is tested at that moment.
        if (!bound) throw StateError(QStringLiteral("The plug-in host of the camera SDK is gone"));
        return std::make_unique<PluginHostZantrisdkChannel>(*bound);
    });
}

}  // namespace zv
