/*
 * Handles the "gyroscene" method channel: it loads a GLB model, draws it on a thread of its own
 * and hands the pixels to the host as a texture. The calls need an order: createTexture builds the
 * state and renderer, loadModel fills the model, startRendering launches the thread, and dispose
 * takes it all down. Each drawn frame is read back into a FrameImages buffer, the host is told
 * about it, and copy_pixel_buffer lends it out. Channel calls, the render thread and the host's
 * pixel requests share one GyrosceneState, guarded by its mutex and by the stop_requested and
 * disposing flags.
 */
#include "gyroscene_plugin.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace gyroscene {

using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;
using zv::embedder::MethodCall;
using zv::embedder::MethodResult;

namespace {

zv::embedder::PluginRegistrar* g_registrar = nullptr;
// The one viewer, or null before createTexture and after dispose. Handlers test it before use, and
// teardown_viewer moves it out so that later calls find no viewer.
std::unique_ptr<GyrosceneState> g_viewer_state;

const char* const kSeparator = "========================================";

// A fold over << joins the parts in a local stream first, so a message reaches cerr as one string
// and lines from the render thread and the channel calls are not mixed part by part.
template <class... Parts>
void log_out(const Parts&... parts) {
    std::ostringstream s;
    s << "[Gyroscene] ";
    (s << ... << parts);
    std::cerr << s.str() << '\n' << std::flush;
}

// Same stream and prefix as log_out, so both kinds of message stay in order in one output.
template <class... Parts>
void log_err(const Parts&... parts) {
    std::ostringstream s;
    s << "[Gyroscene] ";
    (s << ... << parts);
    std::cerr << s.str() << '\n' << std::flush;
}

void log_separated(const std::string& line) {
    log_out(kSeparator);
    log_out(line);
    log_out(kSeparator);
}

// Values of another kind than the channel table gives count as missing.
std::optional<double> double_arg(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    if (!v || !v->isDouble()) return std::nullopt;
    return std::get<double>(*v);
}

std::optional<int32_t> int32_arg(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    if (!v || !v->isInt32()) return std::nullopt;
    return std::get<int32_t>(*v);
}

// Must be called without state.mutex held: the render thread takes that mutex on every pass, so a
// join under the lock would wait forever. The caller may wait for the pass in progress, its sleep
// included. Calling it again is harmless, because the pointer is reset after the join.
void stop_render_thread(GyrosceneState& state) {
    if (!state.render_thread) return;
    state.stop_requested = true;
    if (state.render_thread->joinable()) state.render_thread->join();
    state.render_thread.reset();
}

// Body of the render thread. Each pass either draws one frame under the mutex or waits idle, then
// does its notifying and sleeping with the mutex free, so setters and pixel requests get their
// turn between frames.
void rendering_thread(GyrosceneState* state) {
    log_separated("Rendering thread STARTED");
    {
        std::lock_guard lock(state->mutex);
        if (state->renderer) {
            // An EGL context is current per thread, so this has to happen here and not in
            // createTexture, which released the context for this purpose.
            if (!state->renderer->makeContextCurrent()) {
                log_err("ERROR: Failed to make EGL context current in rendering thread!");
                // The thread object stays in state.render_thread after this early end; the next
                // stop_render_thread joins it as usual.
                return;
            }
            log_out("EGL context made current in rendering thread");
        }
    }
    // Counts passes of the loop, idle ones included. It also thins out the log: the waiting
    // message appears at 0, 30, 60 and so on, the texture warning only in passes 0 to 4.
    int32_t n = 0;
    while (!state->stop_requested && !state->disposing) {
        const auto start = std::chrono::steady_clock::now();
        bool drawn = false;
        int64_t texture_id = -1;
        {
            std::unique_lock lock(state->mutex);
            if (!state->renderer || state->model.empty()) {
                if (n % 30 == 0) {
                    log_out("Waiting for renderer/model... renderer=", state->renderer ? "OK" : "NULL",
                            " mesh_count=", state->model.size());
                }
                // The wait is outside the lock so channel calls are not held up by an idle viewer.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(GyroscenePlugin::kIdleWaitMs));
            } else {
                EGLRenderer& r = *state->renderer;
                r.beginFrame();
                // Worked out anew for each frame from the current view, so a setter's change shows
                // in the next frame without restarting the thread.
                const FrameMatrices frame = frame_matrices(state->model, state->view());
                r.setMVP(frame.mvp);
                r.setModel(frame.model);
                r.setLighting(0.5f, 0.7f, 1.0f, 1.0f, 1.0f, 1.0f);
                for (const MeshData& mesh : state->model) {
                    r.setObjectColor(mesh.color[0], mesh.color[1], mesh.color[2]);
                    r.renderMesh(mesh.vertices, mesh.normals, mesh.indices);
                }
                r.endFrame();
                // The images are created by the first copy_pixel_buffer call, so frames drawn
                // before it are not read back. If no image is free, newest stays as it was and
                // this frame's pixels are dropped.
                if (state->pixel_buffer) {
                    if (FrameImages::Image* target = state->pixel_buffer->writable()) {
                        // The image is exactly as large as the renderer's frame: it was sized from
                        // this renderer, and createTexture retires the old images before it puts
                        // in a renderer of another size.
                        r.readPixels(target->bytes.data(), r.width(), r.height());
                        state->pixel_buffer->newest = target;
                    }
                }
                // Copied while locked, because it is used below after the mutex has been released.
                texture_id = state->texture_id;
                drawn = true;
            }
        }
        if (drawn) {
            if (!state->disposing && g_registrar && texture_id >= 0) {
                // Called with the mutex free, since copy_pixel_buffer needs the same mutex to hand
                // out the frame.
                g_registrar->texture_registrar()->MarkTextureFrameAvailable(texture_id);
            } else if (n < 5) {
                log_out("WARNING: Cannot mark texture - registrar=", g_registrar ? "OK" : "NULL",
                        " texture_id=", texture_id);
            }
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // The cast below drops fractions, so this limit keeps ms at 32 or less. A frame that
            // took 12.7 ms gives ms = 12 and sleeps kFramePeriodMs - 12; one that took 33 ms or
            // more goes straight on to the next pass.
            if (elapsed <= std::chrono::nanoseconds(32'999'999)) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
                std::this_thread::sleep_for(std::chrono::milliseconds(GyroscenePlugin::kFramePeriodMs - ms));
            }
        }
        ++n;
    }
    {
        // Hand the context back so whoever destroys the renderer can make it current.
        std::lock_guard lock(state->mutex);
        if (state->renderer) state->renderer->releaseContext();
    }
    log_separated("Rendering thread STOPPED (rendered " + std::to_string(n) + " frames)");
}

// Any earlier thread must have been stopped first: replacing a std::thread that is still joinable
// ends the program. The thread keeps the bare address of the state, which therefore has to outlive
// it; teardown_viewer joins before it gives the state away.
void start_render_thread(GyrosceneState& state) {
    // Still true from the last stop; left so, the new thread would leave its loop at once.
    state.stop_requested = false;
    state.render_thread = std::make_unique<std::thread>(rendering_thread, &state);
}

// Runs when the host wants pixels for the texture. It lends the newest image and counts the loan
// under the mutex, so the render thread, which picks its target under the same mutex, leaves that
// image alone until the release callback lowers the count. Null means there is nothing to show.
const ZvPixelBuffer* copy_pixel_buffer(GyrosceneState* state) {
    if (state->disposing) return nullptr;
    std::lock_guard lock(state->mutex);
    // Asked again because disposal may have begun, or the renderer gone, while this call waited
    // for the mutex.
    if (state->disposing || !state->renderer) return nullptr;
    if (!state->pixel_buffer) {
        // The clamp matters because a negative int turned into size_t would ask for an enormous
        // buffer.
        state->pixel_buffer =
            std::make_unique<FrameImages>(static_cast<size_t>(std::max(0, state->renderer->width())),
                                          static_cast<size_t>(std::max(0, state->renderer->height())));
    }
    FrameImages::Image* image = state->pixel_buffer->newest;
    ++image->lent;
    return &image->record;
}

// A texture and its images that must outlive their unregistration.
struct RetiredTexture {
    std::unique_ptr<zv::embedder::TextureVariant> texture;
    std::unique_ptr<FrameImages> images;
};

// Takes the registered texture out of the state; its memory goes once the host has let go of it.
void retire_previous_texture(GyrosceneState& state) {
    const int64_t id = state.texture_id;
    state.texture_id = -1;
    auto retired = std::make_shared<RetiredTexture>();
    retired->texture = std::move(state.texture);
    retired->images = std::move(state.pixel_buffer);
    if (g_registrar && id >= 0) {
        log_out("Unregistering previous texture ", id);
        // The empty callback exists for its capture: it keeps the texture and its images alive for
        // as long as the host holds the callback. Without a registered texture, they are freed
        // when this function returns.
        g_registrar->texture_registrar()->UnregisterTexture(id, [retired] {});
    }
}

// Needs the render thread to have been joined, since that thread gives up the context as it ends.
// Once the renderer is null, copy_pixel_buffer returns null instead of lending an image.
void release_retired_render_resources(GyrosceneState& state) {
    std::lock_guard lock(state.mutex);
    log_out("Cleaning up EGL resources...");
    if (state.renderer) {
        state.renderer->releaseContext();
        state.renderer.reset();
    }
    log_out("Cleaning up model data...");
    state.model.clear();
}

void release_texture_resources(GyrosceneState& state) {
    {
        std::lock_guard lock(state.mutex);
        state.texture.reset();
        state.pixel_buffer.reset();
    }
    log_out("Retired texture resources released");
}

// Call it with state->mutex free, because release_texture_resources locks it, directly or from the
// callback. The callback holds a share of the state, so the raw state pointer inside the texture's
// pixel function stays valid until the host has finished unregistering.
void unregister_and_retire_texture(const std::shared_ptr<GyrosceneState>& state) {
    const int64_t id = state->texture_id;
    state->texture_id = -1;
    if (g_registrar && id >= 0) {
        log_out("Unregistering texture ", id);
        g_registrar->texture_registrar()->UnregisterTexture(id,
                                                            [state] { release_texture_resources(*state); });
    } else {
        release_texture_resources(*state);
    }
}

// Needs a viewer to exist. The order matters: join the thread, move the state out of the global
// into shared ownership, free the renderer and model, and last unregister the texture, whose
// callback may be what keeps the state alive after this returns.
void teardown_viewer() {
    stop_render_thread(*g_viewer_state);
    std::shared_ptr<GyrosceneState> retired(std::move(g_viewer_state));
    release_retired_render_resources(*retired);
    unregister_and_retire_texture(retired);
}

// Also serves to resize or rebuild: an existing state keeps its model and view settings and gets a
// new renderer and texture. Bad arguments are refused before anything is touched, but a failure
// after that leaves the old texture retired and rendering stopped.
void handle_create_texture(const MethodCall& call, MethodResult& result) {
    log_separated("CreateTexture called");
    const EncodableMap* args = call.argumentsMap();
    if (!args) {
        result.Error("INVALID_ARGS", "Arguments must be a map");
        return;
    }
    const auto width = int32_arg(*args, "width");
    const auto height = int32_arg(*args, "height");
    // A size GL cannot take is as good as a missing one.
    if (!width || !height || *width <= 0 || *height <= 0) {
        result.Error("INVALID_ARGS", "Missing width or height");
        return;
    }
    log_out("Requested texture size: ", *width, "x", *height);

    bool was_rendering = false;
    if (g_viewer_state) {
        log_out("Reusing existing viewer state");
        g_viewer_state->disposing = false;
        // The old thread draws with the renderer that is about to be replaced: stop it first.
        was_rendering = g_viewer_state->render_thread != nullptr;
        stop_render_thread(*g_viewer_state);
    } else {
        log_out("Creating new viewer state");
        g_viewer_state = std::make_unique<GyrosceneState>();
    }
    GyrosceneState& state = *g_viewer_state;
    // Taken only after the thread has been joined above, as stop_render_thread must not run under
    // this lock.
    std::unique_lock lock(state.mutex);
    retire_previous_texture(state);

    log_out("Creating EGL renderer...");
    // Destroys the old renderer before the new one is constructed; the assignment alone would have
    // both alive for a moment.
    state.renderer.reset();
    state.renderer = std::make_unique<EGLRenderer>();
    if (!state.renderer->initialize(*width, *height, false)) {
        log_err("ERROR: Failed to initialize EGL renderer");
        result.Error("INIT_FAILED", "Failed to initialize EGL renderer");
        return;
    }
    log_out("EGL renderer initialized successfully");
    log_out("Loading shaders...");
    if (!state.renderer->loadShaders(kViewerVertexShader, kViewerFragmentShader)) {
        log_err("ERROR: Failed to load shaders");
        state.renderer->releaseContext();
        result.Error("SHADER_FAILED", "Failed to load shaders");
        return;
    }
    log_out("Shaders loaded successfully");
    // A context can be current in only one thread at a time, so it is let go here for the render
    // thread to take.
    state.renderer->releaseContext();
    log_out("Context released from main thread");

    log_out("Creating pixel buffer texture...");
    GyrosceneState* raw = &state;
    state.texture = std::make_unique<zv::embedder::TextureVariant>(zv::embedder::PixelBufferTexture(
        [raw](size_t, size_t) -> const ZvPixelBuffer* { return copy_pixel_buffer(raw); }));
    log_out("Registering texture...");
    state.texture_id =
        g_registrar ? g_registrar->texture_registrar()->RegisterTexture(state.texture.get()) : -1;
    const int64_t id = state.texture_id;
    log_separated("Texture created with ID: " + std::to_string(id));
    lock.unlock();
    // Rendering resumes only if it was running before the call; a first createTexture waits for
    // startRendering.
    if (was_rendering && !state.model.empty()) start_render_thread(state);
    result.Success(EncodableValue(id));
}

void handle_load_model(const MethodCall& call, MethodResult& result) {
    log_separated("LoadModel called");
    if (!g_viewer_state) {
        log_out("ERROR: Viewer state not initialized");
        result.Error("NOT_INITIALIZED", "Texture not created");
        return;
    }
    const EncodableMap* args = call.argumentsMap();
    if (!args) {
        log_out("ERROR: Invalid arguments");
        result.Error("INVALID_ARGS", "Arguments must be a map");
        return;
    }
    const EncodableValue* path_value = args->find("modelPath");
    if (!path_value || !path_value->isString()) {
        log_out("ERROR: Missing modelPath");
        result.Error("INVALID_ARGS", "Missing modelPath");
        return;
    }
    const std::string& path = std::get<std::string>(*path_value);
    log_out("Model path (original): ", path);

    GyrosceneState& state = *g_viewer_state;
    // Held for the whole load, so the render thread cannot draw a half-filled model; frames and
    // pixel requests wait meanwhile.
    std::lock_guard lock(state.mutex);
    const auto candidates =
        model_path_candidates(path, GyroscenePlugin::kAssetFolderPrefix, program_folder());
    log_out("Loading GLB model...");
    // The paths are tried in turn; once one loads, the misses before it are no failure to report:
    // the success log carries that attempt's own log, a total failure the log of every attempt.
    std::string loader_log;
    // Points into candidates, which lives to the end of the function.
    const std::string* loaded_from = nullptr;
    for (const std::string& candidate : candidates) {
        log_out("Trying path: ", candidate);
        std::string attempt_log;
        const bool loaded = load_glb_model(candidate, state.model, &attempt_log);
        if (loaded) {
            loader_log = std::move(attempt_log);
            loaded_from = &candidate;
            break;
        }
        loader_log += attempt_log;
    }
    if (!loaded_from) {
        log_err("ERROR: Failed to load model from any path");
        log_err("Tried paths:");
        for (const std::string& candidate : candidates) log_err("  - ", candidate);
        log_err("GLB loader log: ", loader_log);
        result.Error("LOAD_FAILED", "Failed to load model: " + loader_log);
        return;
    }
    log_out("Successfully loaded from: ", *loaded_from);
    log_out(kSeparator);
    log_out("Model loaded successfully!");
    log_out("Total meshes: ", state.model.size());
    size_t total_vertices = 0, total_triangles = 0;
    for (size_t i = 0; i < state.model.size(); ++i) {
        const MeshData& m = state.model[i];
        // Vertices hold three floats each and triangles three indices each: 24 floats and 36
        // indices are logged as 8 vertices and 12 triangles.
        log_out("  Mesh ", i, ": vertices=", m.vertices.size() / 3, " triangles=", m.indices.size() / 3,
                " color=(", m.color[0], ",", m.color[1], ",", m.color[2], ")");
        total_vertices += m.vertices.size() / 3;
        total_triangles += m.indices.size() / 3;
    }
    log_out("Total vertices: ", total_vertices);
    log_out("Total triangles: ", total_triangles);
    log_out("GLB loader log: ", loader_log);
    log_out(kSeparator);
    result.Success(EncodableValue(true));
}

void handle_start_rendering(MethodResult& result) {
    log_separated("StartRendering called");
    if (!g_viewer_state) {
        log_out("ERROR: Viewer state not initialized");
        result.Error("NOT_INITIALIZED", "Texture not created");
        return;
    }
    GyrosceneState& state = *g_viewer_state;
    // The count is copied out so that the lock is gone before stop_render_thread joins below.
    size_t meshes = 0;
    {
        std::lock_guard lock(state.mutex);
        meshes = state.model.size();
    }
    if (meshes == 0) {
        log_out("ERROR: No model loaded");
        result.Error("NO_MODEL", "Model not loaded");
        return;
    }
    log_out("Model check: ", meshes, " meshes loaded");
    if (state.render_thread) {
        log_out("Stopping existing rendering thread...");
        stop_render_thread(state);
        log_out("Existing thread stopped");
    }
    log_out("Starting new rendering thread...");
    start_render_thread(state);
    log_out(kSeparator);
    log_out("Rendering thread started successfully!");
    log_out("Texture ID: ", state.texture_id);
    log_out(kSeparator);
    result.Success(EncodableValue(true));
}

// Succeeds without a viewer too. Renderer, texture and model are kept, so startRendering can carry
// on from here.
void handle_stop_rendering(MethodResult& result) {
    log_out("StopRendering called");
    if (g_viewer_state) {
        stop_render_thread(*g_viewer_state);
        log_out("Rendering stopped");
    }
    result.Success(EncodableValue(true));
}

void handle_dispose(MethodResult& result) {
    log_out("Dispose called");
    if (!g_viewer_state) {
        log_out("No viewer state to dispose");
        result.Success(EncodableValue(true));
        return;
    }
    log_out("Setting disposal flag...");
    // Set before the join, so that the loop ends and pixel requests return null without waiting
    // for the mutex.
    g_viewer_state->disposing = true;
    log_out("Stopping rendering thread...");
    stop_render_thread(*g_viewer_state);
    log_out("Rendering thread stopped");
    // The thread is already joined, so the stop inside teardown_viewer does nothing here; it is
    // there for the destructor, which calls teardown_viewer directly.
    teardown_viewer();
    log_out("Dispose scheduled safely");
    result.Success(EncodableValue(true));
}

// The checks every setter shares: a viewer, a map, and all its keys.
template <size_t N>
std::optional<std::array<double, N>> setter_args(const MethodCall& call, MethodResult& result,
                                                 const std::array<const char*, N>& keys,
                                                 const char* missing) {
    // An empty return means the error has already been sent, so callers must not answer again. The
    // values come back in the order of keys, which is how the callers index them. The mutex is not
    // taken here; callers lock it before they write.
    if (!g_viewer_state) {
        result.Error("NOT_INITIALIZED", "Viewer state not initialized");
        return std::nullopt;
    }
    const EncodableMap* args = call.argumentsMap();
    if (!args) {
        result.Error("INVALID_ARGS", "Arguments must be a map");
        return std::nullopt;
    }
    std::array<double, N> values{};
    for (size_t i = 0; i < N; ++i) {
        const auto v = double_arg(*args, keys[i]);
        if (!v) {
            result.Error("INVALID_ARGS", missing);
            return std::nullopt;
        }
        values[i] = *v;
    }
    return values;
}

}  // namespace

// Each record points at its own image's bytes and each release context at the image itself, so the
// object must stay at one address; its owners pass the unique_ptr around instead. A 640x480 image
// takes 640 * 480 * 4 = 1228800 bytes, zeroed, and the first one can be lent before any frame is
// drawn.
FrameImages::FrameImages(size_t w, size_t h) : width(w), height(h) {
    for (Image& image : images) {
        image.bytes.assign(w * h * 4, 0);
        image.record.buffer = image.bytes.data();
        image.record.width = w;
        image.record.height = h;
        image.record.release_callback = [](void* context) { --static_cast<Image*>(context)->lent; };
        image.record.release_context = &image;
    }
    newest = &images[0];
}

// Call with the state's mutex held. The newest image is passed over even when nobody has borrowed
// it, so the last complete frame stays available while the next is written.
FrameImages::Image* FrameImages::writable() {
    for (Image& image : images) {
        if (&image != newest && image.lent == 0) return &image;
    }
    return nullptr;
}

// Reads fields that the setters change, so the caller holds the mutex, as the render thread does.
ViewParameters GyrosceneState::view() const {
    ViewParameters v;
    v.quaternion = quaternion;
    v.base_yaw = base_yaw;
    v.base_pitch = base_pitch;
    v.base_roll = base_roll;
    v.camera_distance = camera_distance;
    v.model_scale = model_scale;
    return v;
}

// Lists the paths to try, in order: as given, with the prefix removed or added, then both below
// the program's folder. With prefix "a/", path "m.glb" and folder "/opt/app" the result is
// "m.glb", "a/m.glb", "/opt/app/m.glb", "/opt/app/a/m.glb".
std::vector<std::string> model_path_candidates(const std::string& path, const std::string& asset_prefix,
                                               const std::string& program_dir) {
    std::vector<std::string> candidates;
    if (path.rfind(asset_prefix, 0) == 0) {
        candidates = {path, path.substr(asset_prefix.size())};
    } else {
        candidates = {path, asset_prefix + path};
    }
    // An absolute or empty path, or an unknown program folder, gets just the first two candidates.
    if (program_dir.empty() || path.empty() || path.front() == '/') return candidates;
    // Fixed before the loop, which appends to the same vector and would otherwise go over its own
    // additions.
    const std::size_t relative = candidates.size();
    for (std::size_t i = 0; i < relative; ++i) {
        // Removing the prefix can leave nothing, when the path is the prefix itself, or a leading
        // slash; neither is joined to the folder.
        if (!candidates[i].empty() && candidates[i].front() != '/')
            candidates.push_back(program_dir + "/" + candidates[i]);
    }
    return candidates;
}

// Follows the Linux link to the running executable, so "/opt/app/viewer" gives "/opt/app". The
// error_code form does not throw on failure; the empty result makes model_path_candidates skip the
// folder.
std::string program_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

void GyroscenePlugin::RegisterWithRegistrar(zv::embedder::PluginRegistrar* registrar) {
    g_registrar = registrar;
    auto channel = std::make_unique<zv::embedder::MethodChannel>(registrar->messenger(), "gyroscene");
    auto plugin = std::make_unique<GyroscenePlugin>(std::move(channel));
    log_out("Plugin initialized");
    // The handler keeps a plain pointer to the plugin. It stays right after the move below, which
    // hands over ownership but leaves the object where it is.
    plugin->channel_->SetMethodCallHandler(
        [p = plugin.get()](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            p->HandleMethodCall(call, std::move(result));
        });
    registrar->AddPlugin(std::move(plugin));
}

GyroscenePlugin::GyroscenePlugin(std::unique_ptr<zv::embedder::MethodChannel> channel)
    : channel_(std::move(channel)) {}

// The registrar pointer is cleared last because teardown_viewer still needs it to unregister the
// texture.
GyroscenePlugin::~GyroscenePlugin() {
    log_out("Plugin destructor called");
    if (g_viewer_state) {
        g_viewer_state->disposing = true;
        teardown_viewer();
    }
    log_out("Plugin destroyed");
    g_registrar = nullptr;
}

// Picks the handler by method name, and each path answers result once. The setters lock the mutex
// only after setter_args has accepted the arguments, and their values are used from the next frame
// on.
void GyroscenePlugin::HandleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& method = call.method_name();
    if (method == "createTexture") {
        handle_create_texture(call, *result);
    } else if (method == "loadModel") {
        handle_load_model(call, *result);
    } else if (method == "startRendering") {
        handle_start_rendering(*result);
    } else if (method == "stopRendering") {
        handle_stop_rendering(*result);
    } else if (method == "dispose") {
        handle_dispose(*result);
    } else if (method == "setCameraDistance") {
        if (auto v = setter_args<1>(call, *result, {"distance"}, "Missing 'distance' parameter")) {
            std::lock_guard lock(g_viewer_state->mutex);
            g_viewer_state->camera_distance = static_cast<float>((*v)[0]);
            log_out("Camera distance set to: ", g_viewer_state->camera_distance);
            result->Success(EncodableValue(true));
        }
    } else if (method == "setModelScale") {
        if (auto v = setter_args<1>(call, *result, {"scale"}, "Missing 'scale' parameter")) {
            std::lock_guard lock(g_viewer_state->mutex);
            g_viewer_state->model_scale = static_cast<float>((*v)[0]);
            log_out("Model scale set to: ", g_viewer_state->model_scale);
            result->Success(EncodableValue(true));
        }
    } else if (method == "setRotation") {
        if (auto v = setter_args<3>(call, *result, {"roll", "pitch", "yaw"},
                                    "Missing 'roll', 'pitch', or 'yaw' parameter")) {
            std::lock_guard lock(g_viewer_state->mutex);
            // Writes the same field as setQuaternion, so whichever of the two was called last
            // decides the rotation.
            g_viewer_state->quaternion = quaternion_from_euler(
                static_cast<float>((*v)[0]), static_cast<float>((*v)[1]), static_cast<float>((*v)[2]));
            result->Success(EncodableValue(true));
        }
    } else if (method == "setBaseRotation") {
        if (auto v = setter_args<3>(call, *result, {"roll", "pitch", "yaw"},
                                    "Missing 'roll', 'pitch', or 'yaw' parameter")) {
            std::lock_guard lock(g_viewer_state->mutex);
            GyrosceneState& s = *g_viewer_state;
            s.base_roll = static_cast<float>((*v)[0]);
            s.base_pitch = static_cast<float>((*v)[1]);
            s.base_yaw = static_cast<float>((*v)[2]);
            log_out("Base rotation set to: roll=", s.base_roll, "\u00b0 pitch=", s.base_pitch,
                    "\u00b0 yaw=", s.base_yaw, "\u00b0");
            result->Success(EncodableValue(true));
        }
    } else if (method == "setQuaternion") {
        if (auto v = setter_args<4>(call, *result, {"x", "y", "z", "w"}, "Missing quaternion components")) {
            std::lock_guard lock(g_viewer_state->mutex);
            g_viewer_state->quaternion = {static_cast<float>((*v)[0]), static_cast<float>((*v)[1]),
                                          static_cast<float>((*v)[2]), static_cast<float>((*v)[3])};
            result->Success(EncodableValue(true));
        }
    } else if (method == "setBaseQuaternion") {
        if (auto v = setter_args<4>(call, *result, {"x", "y", "z", "w"}, "Missing quaternion components")) {
            std::lock_guard lock(g_viewer_state->mutex);
            const float x = static_cast<float>((*v)[0]), y = static_cast<float>((*v)[1]),
                        z = static_cast<float>((*v)[2]), w = static_cast<float>((*v)[3]);
            // The base rotation is stored as three angles, so the quaternion is converted and
            // replaces whatever setBaseRotation set.
            const EulerDegrees e = euler_from_quaternion(x, y, z, w);
            g_viewer_state->base_roll = e.roll;
            g_viewer_state->base_pitch = e.pitch;
            g_viewer_state->base_yaw = e.yaw;
            log_out("Base quaternion set to: x=", x, " y=", y, " z=", z, " w=", w);
            result->Success(EncodableValue(true));
        }
    } else {
        result->NotImplemented();
    }
}

}  // namespace gyroscene
