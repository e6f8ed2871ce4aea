#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "egl_renderer.h"
#include "embedder/method_channel.h"
#include "embedder/plugin_registrar.h"
#include "embedder/texture_registrar.h"
#include "glb_loader.h"

namespace gyroscene {

// The images one registered texture hands out. The render thread only writes an image that is
// neither the newest nor lent to the host, so a copy in progress never sees a half-drawn frame.
struct FrameImages {
    struct Image {
        std::vector<uint8_t> bytes;
        ZvPixelBuffer record{};
        std::atomic<int> lent{0};
    };
    FrameImages(size_t width, size_t height);
    // The image to draw into next, or nullptr when all are busy.
    Image* writable();
    std::array<Image, 3> images;
    Image* newest = nullptr;
    size_t width;
    size_t height;
};

struct GyrosceneState {
    int64_t texture_id = -1;
    std::unique_ptr<EGLRenderer> renderer;
    // The host keeps the address of the texture inside this variant until unregistration.
    std::unique_ptr<zv::embedder::TextureVariant> texture;
    std::unique_ptr<FrameImages> pixel_buffer;
    GLBModel model;
    std::array<float, 4> quaternion{0, 0, 0, 1};
    float base_yaw = 0;
    float base_pitch = 0;
    float base_roll = 0;
    float camera_distance = 3.5f;
    float model_scale = 1.2f;
    std::unique_ptr<std::thread> render_thread;
    std::atomic<bool> stop_requested{false};
    std::mutex mutex;
    std::atomic<bool> disposing{false};

    ViewParameters view() const;
};

// The "gyroscene" channel: renders the IMU model into a pixel-buffer texture on its own thread.
class GyroscenePlugin : public zv::embedder::Plugin {
public:
    static void RegisterWithRegistrar(zv::embedder::PluginRegistrar* registrar);

    explicit GyroscenePlugin(std::unique_ptr<zv::embedder::MethodChannel> channel);
    ~GyroscenePlugin() override;

    void HandleMethodCall(const zv::embedder::MethodCall& call,
                          std::unique_ptr<zv::embedder::MethodResult> result);

    // Relative path (ending in a slash) of the folder the application bundle keeps its assets in.
    static constexpr const char* kAssetFolderPrefix = "data/app_assets/";
    static constexpr int kFramePeriodMs = 33;
    static constexpr int kIdleWaitMs = 100;

private:
    std::unique_ptr<zv::embedder::MethodChannel> channel_;
};

// Candidate paths for a model path, in the order they are tried: the path, then the path with the
// asset folder prefix added (or removed, when it has it); for a relative path then the relative
// candidates once more below program_dir. A relative path alone means the working directory, which
// an installed program or a desktop launcher rarely sets to the program's own folder.
std::vector<std::string> model_path_candidates(const std::string& path, const std::string& asset_prefix,
                                               const std::string& program_dir = {});

// The folder of the running program's executable; empty when the system does not say.
std::string program_folder();

}  // namespace gyroscene
