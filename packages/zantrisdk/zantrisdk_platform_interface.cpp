/*
 * Keeps the one process-wide camera back end: it is built from the bound channel factory on first
 * access and stays until setInstance replaces it. A factory therefore has to be bound before the
 * first access, unless setInstance has already supplied a back end.
 */
#include "zantrisdk/zantrisdk_platform_interface.h"

#include "core/errors/app_errors.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace zv {

namespace {

struct Registry {
    std::shared_ptr<ZantriSDKPlatform> instance;
    std::function<std::unique_ptr<ZantrisdkChannel>()> channelFactory;
};

// Built on first use, so it is ready whatever order other translation units initialise their
// globals in.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

const ZantriSDKPlatform::VerificationToken ZantriSDKPlatform::kToken{};

ZantriSDKPlatform::ZantriSDKPlatform() : token_(&kToken) {}

ZantriSDKPlatform::~ZantriSDKPlatform() = default;

std::shared_ptr<ZantriSDKPlatform> ZantriSDKPlatform::sharedInstance() {
    auto& r = registry();
    if (!r.instance) {
        if (!r.channelFactory)
            throw StateError(QStringLiteral("The camera SDK channel is not bound to a plug-in host"));
        r.instance = std::make_shared<MethodChannelZantriSDK>(r.channelFactory());
    }
    return r.instance;
}

ZantriSDKPlatform& ZantriSDKPlatform::instance() { return *sharedInstance(); }

void ZantriSDKPlatform::setInstance(std::shared_ptr<ZantriSDKPlatform> platform) {
    if (!platform || platform->token_ != &kToken) {
        throw ArgumentError(QStringLiteral("Platform interfaces must be built on ZantriSDKPlatform"));
    }
    registry().instance = std::move(platform);
}

void ZantriSDKPlatform::setChannelFactory(std::function<std::unique_ptr<ZantrisdkChannel>()> factory) {
    // Takes effect only when a back end is next created; one that already exists keeps the channel
    // it was built with.
    registry().channelFactory = std::move(factory);
}

}  // namespace zv
