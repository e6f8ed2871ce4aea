/*
 * Connects the simulated SDK to the application's method channel. The registration function builds
 * the channel and hands it to the plug-in, which creates the simulation and publishes it through
 * setCurrentSdk(). Calls travel from the channel through toJson() to the simulation, and replies
 * and call-backs return through toEncodable().
 */
#include <cstdio>
#include <memory>
#include <string>

#include "embedder/method_channel.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "sdk_instance.h"
#include "simulated_sdk.h"
#include "value_conversion.h"

namespace zantrisim {
namespace {

using zv::embedder::MethodCall;
using zv::embedder::MethodChannel;
using zv::embedder::MethodResult;

// The channel side of the simulated SDK: decodes calls, hands them to the simulation and sends
// its call-backs to the application over the same channel.
class ZantrisdkPlugin : public zv::embedder::Plugin {
public:
    explicit ZantrisdkPlugin(std::unique_ptr<MethodChannel> channel) : channel_(std::move(channel)) {
        try {
            // A scenario that can't be loaded doesn't stop registration: sdk_ stays null, and
            // onCall() answers with the stored message.
            sdk_ = std::make_shared<SimulatedSdk>(SimScenario::fromEnvironment());
        } catch (const std::exception& e) {
            scenarioError_ = e.what();
            std::fprintf(stderr, "zantrisdk: scenario not usable: %s\n", e.what());
        }
        if (sdk_) {
            // The sink holds a plain pointer, so the channel must outlive its use; the destructor
            // calls shutdown() while channel_ still exists.
            MethodChannel* ch = channel_.get();
            sdk_->setCallbackSink([ch](const std::string& method, const Json& args) {
                ch->InvokeMethod(method, toEncodable(args));
            });
            setCurrentSdk(sdk_);
        }
        channel_->SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            onCall(call, std::move(result));
        });
    }

    ~ZantrisdkPlugin() override {
        // The handler captures `this`, so it goes first. The simulation is then withdrawn before
        // its shutdown, so that currentSdk() no longer hands it out.
        channel_->SetMethodCallHandler(nullptr);
        if (sdk_) {
            clearCurrentSdk(sdk_.get());
            sdk_->shutdown();
        }
    }

private:
    void onCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (!sdk_) {
            result->Error("SIM_SCENARIO_INVALID", scenarioError_);
            return;
        }
        // Shared ownership lets the reply callback be copied and keeps the result alive if the
        // answer comes after onCall() has returned.
        std::shared_ptr<MethodResult> shared(std::move(result));
        sdk_->handle(call.method_name(), toJson(call.args()), [shared](const SimReply& reply) {
            switch (reply.kind) {
                case SimReply::Kind::success:
                    shared->Success(toEncodable(reply.value));
                    break;
                case SimReply::Kind::error:
                    shared->Error(reply.errorCode, reply.errorMessage, toEncodable(reply.errorDetails));
                    break;
                case SimReply::Kind::notImplemented:
                    shared->NotImplemented();
                    break;
            }
        });
    }

    std::unique_ptr<MethodChannel> channel_;
    std::shared_ptr<SimulatedSdk> sdk_;
    std::string scenarioError_;
};

}  // namespace
}  // namespace zantrisim

ZV_PLUGIN_DEFINE_ABI();

// Exported with C linkage so that the host can find it by its unmangled name.
extern "C" __attribute__((visibility("default"))) void ZantrisdkPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    auto channel = std::make_unique<zv::embedder::MethodChannel>(registrar->messenger(), "zantrisdk");
    registrar->AddPlugin(std::make_unique<zantrisim::ZantrisdkPlugin>(std::move(channel)));
}
