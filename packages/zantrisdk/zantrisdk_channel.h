#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "embedder/encodable_value.h"
#include "embedder/method_call.h"

namespace zv {

class PluginHost;

// The camera SDK's method channel as the bridge sees it: requests to the plug-in, and the calls
// the plug-in makes back. Kept behind this seam so the bridge can be driven by a recording fake.
class ZantrisdkChannel {
public:
    // Runs a call from the native side and answers its result; a thrown error becomes the
    // channel's error answer.
    using CallHandler = std::function<embedder::EncodableValue(const embedder::MethodCall& call)>;

    virtual ~ZantrisdkChannel() = default;
    virtual QCoro::Task<embedder::EncodableValue> invoke(QString method,
                                                         embedder::EncodableValue arguments) = 0;
    virtual void setCallHandler(CallHandler handler) = 0;
};

// The channel "zantrisdk" of the plug-in host.
class PluginHostZantrisdkChannel final : public ZantrisdkChannel {
public:
    static constexpr const char* kChannelName = "zantrisdk";

    explicit PluginHostZantrisdkChannel(PluginHost& host);
    ~PluginHostZantrisdkChannel() override;

    QCoro::Task<embedder::EncodableValue> invoke(QString method, embedder::EncodableValue arguments) override;
    void setCallHandler(CallHandler handler) override;

private:
    QPointer<PluginHost> host_;
};

}  // namespace zv

namespace zv {

// Makes the camera SDK's default back end talk to this host's "zantrisdk" channel when it is
// first created.
void bindZantriSDKToHost(PluginHost& host);

}  // namespace zv
