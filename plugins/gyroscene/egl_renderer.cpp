/*
 * Draws triangle meshes with OpenGL ES 2 through EGL, into an X11 window or off screen into a
 * framebuffer object that can be read back. initialize() opens a display, creates surface, context
 * and framebuffer, and leaves the context current, which loadShaders() needs. A frame then runs
 * from makeContextCurrent() through beginFrame(), the uniform setters, renderMesh() and endFrame()
 * to readPixels() or swapBuffers(). The EGL and GL handles are shared members; a failed step
 * leaves what it opened in them, and cleanup() takes it down in dependency order.
 */
#include "egl_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <link.h>
#include <sstream>
#include <string_view>
#include <unistd.h>

#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <gbm.h>

namespace gyroscene {

namespace {

const char* const kTag = "[EGLRenderer] ";

std::string hex(unsigned value) {
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

void out(const std::string& line) { std::cerr << kTag << line << '\n' << std::flush; }
void err(const std::string& line) { std::cerr << kTag << line << '\n' << std::flush; }

// glGetString() returns null on an error, such as no current context; the empty text lets callers
// append to it or search it.
const char* gl_text(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// Looks at the file name only; a path without a slash is taken whole, because npos + 1 is 0.
// "/usr/lib/dri/swrast_dri.so" matches by its ending.
bool isGlDriverFile(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    return (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so") || name.starts_with("libgallium");
}

// Mesa's drivers keep process-wide state they never free (llvmpipe maps a 10 MiB executable
// heap on its first draw). eglTerminate of the last display unloads the driver, and the next
// display loads it afresh and maps another heap, so every renderer re-created leaked 10 MiB.
// Marking the driver never-unload keeps that state for the next display.
// The names are gathered first: dlopen inside dl_iterate_phdr would take the loader's locks in
// the opposite order to a dlopen on another thread.
void keepGlDriverLoaded() {
    std::vector<std::string> drivers;
    // The C callback can't capture, so the list travels through the void pointer. Returning 0
    // continues the walk to the next library.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && isGlDriverFile(info->dlpi_name))
                static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& path : drivers) {
        // RTLD_NOLOAD finds the library only if it is still loaded, and RTLD_NODELETE marks it.
        // The dlclose() just returns the reference taken here; the mark remains.
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
    }
}

}  // namespace

// The normal is passed on without a transform, so the light direction has to be given in the
// mesh's own space.
const char* const kViewerVertexShader =
    "attribute vec3 a_position;\n"
    "attribute vec3 a_normal;\n"
    "uniform mat4 u_mvp;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "    gl_Position = u_mvp * vec4(a_position, 1.0);\n"
    "    v_normal = a_normal;\n"
    "}\n";

// GLES2 fragment shaders have no default float precision, hence the first line. Lighting runs from
// 0.6 for faces turned away to 1.1 for faces towards the light, and values above 1 are clamped
// when written.
const char* const kViewerFragmentShader =
    "precision mediump float;\n"
    "uniform vec3 u_lightDir;\n"
    "uniform vec3 u_objectColor;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "    float diff = max(dot(normalize(v_normal), normalize(u_lightDir)), 0.0);\n"
    "    float lighting = 0.6 + diff * 0.5;\n"
    "    gl_FragColor = vec4(lighting * u_objectColor, 1.0);\n"
    "}\n";

static_assert(GyrosceneConstants::AMBIENT_STRENGTH == 0.6f && GyrosceneConstants::DIFFUSE_STRENGTH == 0.5f,
              "the fragment shader text carries these strengths");

// Order of preference for the GBM fallback; the render node comes first because it needs no
// control of the screen.
EGLRenderer::EGLRenderer() : EGLRenderer({"/dev/dri/renderD128", "/dev/dri/card0", "/dev/dri/card1"}) {}

EGLRenderer::EGLRenderer(std::vector<std::string> drm_nodes) : drm_nodes_(std::move(drm_nodes)) {}

EGLRenderer::~EGLRenderer() { cleanup(); }

bool EGLRenderer::initialize(int width, int height, bool window_mode) {
    width_ = width;
    height_ = height;
    window_mode_ = window_mode;
    out("Initializing " + std::to_string(width) + "x" + std::to_string(height) +
        (window_mode ? " (window mode)" : " (offscreen mode)"));

    if (window_mode) {
        x_display_ = XOpenDisplay(nullptr);
        if (!x_display_) {
            err("Failed to open X11 display");
            return false;
        }
        const int screen = DefaultScreen(x_display_);
        XSetWindowAttributes attrs{};
        attrs.event_mask = ExposureMask | KeyPressMask;
        x_window_ = XCreateWindow(x_display_, RootWindow(x_display_, screen), 0, 0,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                  CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attrs);
        XMapWindow(x_display_, x_window_);
        XStoreName(x_display_, x_window_, "3D Model Viewer - EGL");
        XFlush(x_display_);
        out("X11 window created");
        // EGL keeps using this X connection, so it may be closed only after the EGL display is
        // terminated.
        display_ = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x_display_));
        if (display_ == EGL_NO_DISPLAY) {
            err("Failed to get EGL display");
            err("EGL error code: 0x" + hex(static_cast<unsigned>(eglGetError())));
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            err("Failed to initialize EGL");
            return false;
        }
        // Tells closeDisplay() and cleanup() that eglTerminate() is due; a display that was merely
        // obtained is not terminated.
        display_initialized_ = true;
        display_kind_ = "x11";
        out("EGL version: " + std::to_string(major) + "." + std::to_string(minor));
    } else if (!openOffscreenDisplay()) {
        return false;
    }
    // Runs after eglInitialize(), when the driver is in the process, and before anything can
    // terminate the display and unload it.
    keepGlDriverLoaded();

    // The sizes are minimums, so EGL may pick a deeper config. The surface bit has to match the
    // kind of surface created below.
    const EGLint config_attrs[] = {EGL_SURFACE_TYPE,
                                   window_mode ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_ES2_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_DEPTH_SIZE,
                                   24,
                                   EGL_NONE};
    EGLConfig config = nullptr;
    EGLint num_configs = 0;
    // The call may succeed and still match nothing, so the count is tested too.
    if (!eglChooseConfig(display_, config_attrs, &config, 1, &num_configs) || num_configs < 1) {
        err("Failed to choose EGL config");
        return false;
    }
    out("EGL config chosen, numConfigs: " + std::to_string(num_configs));

    if (window_mode) {
        surface_ =
            eglCreateWindowSurface(display_, config, static_cast<EGLNativeWindowType>(x_window_), nullptr);
        if (surface_ == EGL_NO_SURFACE) {
            err("Failed to create window surface");
            return false;
        }
        out("Window surface created");
    } else {
        // The pbuffer gives the context a surface to be current with; off-screen frames are drawn
        // into the framebuffer object instead.
        const EGLint pbuffer_attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, pbuffer_attrs);
        if (surface_ == EGL_NO_SURFACE) {
            err("Failed to create pbuffer surface (EGL error 0x" + hex(static_cast<unsigned>(eglGetError())) +
                ")");
            return false;
        }
        out("Pbuffer surface created");
    }

    const EGLint context_attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attrs);
    if (context_ == EGL_NO_CONTEXT) {
        err("Failed to create EGL context");
        return false;
    }
    out("EGL context created");

    // The GL calls below need a current context. It stays current when initialize() returns, and
    // since a context can be current in only one thread, releaseContext() must come before its use
    // in another.
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
        err("Failed to make context current (EGL error 0x" + hex(static_cast<unsigned>(eglGetError())) + ")");
        return false;
    }
    out("Context made current (temporarily for setup)");
    out(std::string("GL Vendor: ") + gl_text(GL_VENDOR));
    out(std::string("GL Renderer: ") + gl_text(GL_RENDERER));
    out(std::string("GL Version: ") + gl_text(GL_VERSION));
    out(std::string("GLSL Version: ") + gl_text(GL_SHADING_LANGUAGE_VERSION));
    // GLES2 core only has 16-bit element indices; 32-bit ones need this extension.
    uint_indices_ = std::strstr(gl_text(GL_EXTENSIONS), "GL_OES_element_index_uint") != nullptr;
    if (!uint_indices_) err("32-bit element indices not supported; meshes are drawn with 16-bit indices");

    // Created in window mode as well, although beginFrame() then draws to the window.
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &color_texture_);
    glGenRenderbuffers(1, &depth_renderbuffer_);
    out("Created FBO: " + std::to_string(framebuffer_) + ", Texture: " + std::to_string(color_texture_) +
        ", Depth: " + std::to_string(depth_renderbuffer_));
    glBindTexture(GL_TEXTURE_2D, color_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has level 0 only.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_renderbuffer_);
    // 16 bits is the depth format that core GLES2 guarantees for renderbuffers, so off-screen
    // depth is coarser than the 24 bits asked of the config.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_renderbuffer_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        err("Framebuffer incomplete: 0x" + hex(status));
        return false;
    }
    out("Framebuffer complete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Tries the default display, then GBM, then the surfaceless platform, and stops at the first that
// initialises. display_kind_ records which one it was.
bool EGLRenderer::openOffscreenDisplay() {
    out("Trying EGL_DEFAULT_DISPLAY for offscreen rendering...");
    display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display_ != EGL_NO_DISPLAY) {
        if (eglInitialize(display_, &major, &minor)) {
            display_initialized_ = true;
            display_kind_ = "default";
            out("EGL version: " + std::to_string(major) + "." + std::to_string(minor));
            return true;
        }
        // A default display that cannot be initialised (no X server) is as good as none.
        err("Failed to initialize EGL");
        display_ = EGL_NO_DISPLAY;
    }
    out("EGL_DEFAULT_DISPLAY failed, falling back to GBM...");
    if (openGbmDisplay()) {
        if (eglInitialize(display_, &major, &minor)) {
            display_initialized_ = true;
            display_kind_ = "gbm";
            out("EGL version: " + std::to_string(major) + "." + std::to_string(minor));
            return true;
        }
        err("Failed to initialize EGL");
        // Gives back the GBM device and its descriptor before the surfaceless attempt overwrites
        // display_.
        closeDisplay();
    }
    // Without DRM nodes (containers, CI) Mesa can still render in software with no display at all.
    if (openSurfacelessDisplay()) {
        if (eglInitialize(display_, &major, &minor)) {
            display_initialized_ = true;
            display_kind_ = "surfaceless";
            out("EGL version: " + std::to_string(major) + "." + std::to_string(minor));
            return true;
        }
        err("Failed to initialize EGL");
    }
    // Reset so that later calls, which test display_, don't use a display that never initialised.
    display_ = EGL_NO_DISPLAY;
    return false;
}

bool EGLRenderer::openGbmDisplay() {
    out("Setting up GBM device for offscreen rendering...");
    for (const std::string& node : drm_nodes_) {
        out("Trying DRM device: " + node);
        // O_CLOEXEC keeps the descriptor out of programs started by this process. The first node
        // that opens is used; later ones are not tried even if GBM rejects it.
        drm_fd_ = open(node.c_str(), O_RDWR | O_CLOEXEC);
        if (drm_fd_ >= 0) {
            out("Successfully opened DRM device: " + node);
            break;
        }
    }
    if (drm_fd_ < 0) {
        err("Failed to open any DRM device");
        return false;
    }
    gbm_device_ = gbm_create_device(drm_fd_);
    if (!gbm_device_) {
        err("Failed to create GBM device");
        close(drm_fd_);
        drm_fd_ = -1;
        return false;
    }
    out("GBM device created successfully");
    // The function belongs to an extension and is looked up at run time. Without it,
    // eglGetDisplay() has to work out the platform from the pointer itself.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display) {
        out("Using eglGetPlatformDisplayEXT for GBM");
        display_ = get_platform_display(EGL_PLATFORM_GBM_KHR, gbm_device_, nullptr);
    } else {
        out("Falling back to eglGetDisplay for GBM");
        display_ = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gbm_device_));
    }
    if (display_ == EGL_NO_DISPLAY) {
        err("Failed to get EGL display");
        err("EGL error code: 0x" + hex(static_cast<unsigned>(eglGetError())));
        // The device and descriptor stay in the members here, and cleanup() releases them.
        return false;
    }
    return true;
}

bool EGLRenderer::openSurfacelessDisplay() {
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without a display this asks for the client extensions, and gives null where EGL has none.
    // The extension text is checked as well because eglGetProcAddress() may return a pointer for a
    // function that isn't supported.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!get_platform_display || !extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
        err("Failed to get EGL display");
        err("EGL error code: 0x" + hex(static_cast<unsigned>(eglGetError())));
        return false;
    }
    out("Falling back to the surfaceless platform");
    display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) {
        err("Failed to get EGL display");
        err("EGL error code: 0x" + hex(static_cast<unsigned>(eglGetError())));
        return false;
    }
    return true;
}

// Takes the layers down from the top: the EGL display uses the GBM device, which uses the
// descriptor. Resetting the members makes a second call harmless.
void EGLRenderer::closeDisplay() {
    if (display_ != EGL_NO_DISPLAY && display_initialized_) eglTerminate(display_);
    display_ = EGL_NO_DISPLAY;
    display_initialized_ = false;
    if (gbm_device_) {
        gbm_device_destroy(gbm_device_);
        gbm_device_ = nullptr;
    }
    if (drm_fd_ >= 0) {
        close(drm_fd_);
        drm_fd_ = -1;
    }
}

// Needs a current context. On failure the shader and program names stay in the members until
// cleanup() deletes them.
bool EGLRenderer::loadShaders(const char* vertex_source, const char* fragment_source) {
    out("Loading shaders...");
    vertex_shader_ = glCreateShader(GL_VERTEX_SHADER);
    fragment_shader_ = glCreateShader(GL_FRAGMENT_SHADER);
    if (!compileShader(vertex_shader_, vertex_source)) {
        err("Failed to compile vertex shader");
        return false;
    }
    out("Vertex shader compiled");
    if (!compileShader(fragment_shader_, fragment_source)) {
        err("Failed to compile fragment shader");
        return false;
    }
    out("Fragment shader compiled");
    program_ = glCreateProgram();
    glAttachShader(program_, vertex_shader_);
    glAttachShader(program_, fragment_shader_);
    if (!linkProgram()) {
        err("Failed to link program");
        return false;
    }
    out("Shader program linked");
    // A name the linker dropped or never saw gets -1. GL ignores uniform calls with that location,
    // while renderMesh() has to test the normal attribute itself.
    position_location_ = glGetAttribLocation(program_, "a_position");
    normal_location_ = glGetAttribLocation(program_, "a_normal");
    mvp_location_ = glGetUniformLocation(program_, "u_mvp");
    light_dir_location_ = glGetUniformLocation(program_, "u_lightDir");
    object_color_location_ = glGetUniformLocation(program_, "u_objectColor");
    out("Attribute locations - position: " + std::to_string(position_location_) +
        ", normal: " + std::to_string(normal_location_));
    out("Uniform locations - mvp: " + std::to_string(mvp_location_) + ", lightDir: " +
        std::to_string(light_dir_location_) + ", objectColor: " + std::to_string(object_color_location_));
    return true;
}

// Shaders and programs report their status and log through parallel GL calls.
template <class GetIv, class GetLog>
bool checkStatus(GLuint object, GLenum status, GetIv getIv, GetLog getLog, const char* what) {
    GLint ok = GL_FALSE;
    getIv(object, status, &ok);
    if (ok) return true;
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing null, so 1 means an empty log.
    if (length > 1) {
        std::string info(static_cast<size_t>(length), '\0');
        getLog(object, length, nullptr, info.data());
        std::cerr << kTag << what << ":\n" << info.c_str() << '\n' << std::flush;
    }
    return false;
}

bool EGLRenderer::compileShader(GLuint shader, const char* source) {
    // The null length array tells GL that the source ends at its null character.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return checkStatus(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "Shader compile error");
}

bool EGLRenderer::linkProgram() {
    glLinkProgram(program_);
    return checkStatus(program_, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "Program link error");
}

// Must succeed in the calling thread before a frame is drawn or read there; it fails while another
// thread holds the context.
bool EGLRenderer::makeContextCurrent() {
    if (display_ == EGL_NO_DISPLAY || !eglMakeCurrent(display_, surface_, surface_, context_)) {
        err("Failed to make context current");
        return false;
    }
    return true;
}

void EGLRenderer::releaseContext() {
    if (display_ != EGL_NO_DISPLAY) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EGLRenderer::beginFrame() {
    // Framebuffer 0 is the window's surface; off screen the frame goes into the object that
    // readPixels() reads.
    glBindFramebuffer(GL_FRAMEBUFFER, window_mode_ ? 0 : framebuffer_);
    glViewport(0, 0, width_, height_);
    // Alpha 0 leaves the background transparent in the pixels read back, while the viewer's
    // fragment shader writes alpha 1 wherever the mesh covers.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Both sides of a triangle are drawn, so the winding order of a mesh doesn't matter.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The uniform setters act on the program in use, so they have to come after beginFrame().
    glUseProgram(program_);
}

// GLES2 accepts only GL_FALSE for the transpose flag, so the matrix data must be in column-major
// order.
void EGLRenderer::setMVP(const Matrix4& mvp) { glUniformMatrix4fv(mvp_location_, 1, GL_FALSE, mvp.data()); }

// Without effect, since the viewer's shaders take only the combined matrix.
void EGLRenderer::setModel(const Matrix4&) {}

// Only the direction is used, and the viewer's shader normalises it, so its length doesn't matter.
// The strengths are fixed in the shader text.
void EGLRenderer::setLighting(float dx, float dy, float dz, float, float, float) {
    glUniform3f(light_dir_location_, dx, dy, dz);
}

void EGLRenderer::setObjectColor(float red, float green, float blue) {
    glUniform3f(object_color_location_, red, green, blue);
}

void EGLRenderer::renderMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                             const std::vector<uint32_t>& indices) {
    if (vertices.empty() || indices.empty()) {
        err("Empty mesh data");
        return;
    }
    const auto position = static_cast<GLuint>(position_location_);
    glEnableVertexAttribArray(position);
    // The attributes are read straight from the caller's vectors, three packed floats a vertex,
    // during the draw call. This works only while no array buffer is bound.
    glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 0, vertices.data());
    // Without normals the attribute stays disabled, and GL gives all vertices the same constant
    // value.
    if (!normals.empty() && normal_location_ >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(normal_location_));
        glVertexAttribPointer(static_cast<GLuint>(normal_location_), 3, GL_FLOAT, GL_FALSE, 0,
                              normals.data());
    }
    if (uint_indices_) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    } else if (*std::max_element(indices.begin(), indices.end()) <= 0xFFFF) {
        // Narrowing is limited to meshes whose largest index is 65535 or less; an index of 70000
        // would wrap to 4464 and draw the wrong vertex.
        const std::vector<uint16_t> narrow(indices.begin(), indices.end());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(narrow.size()), GL_UNSIGNED_SHORT, narrow.data());
    } else {
        err("Mesh needs 32-bit indices, which this context does not accept");
    }
    // GL holds an error until it is asked for, so one reported here may stem from an earlier call
    // such as a setter.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) err("GL error: 0x" + hex(error));
    // Disabled again so that a later draw doesn't read through pointers into vectors that may be
    // gone by then.
    glDisableVertexAttribArray(position);
    if (normal_location_ >= 0) glDisableVertexAttribArray(static_cast<GLuint>(normal_location_));
}

void EGLRenderer::endFrame() {
    glFlush();
    // Waits until the GPU has finished, so the frame is complete when endFrame() returns.
    glFinish();
}

void EGLRenderer::swapBuffers() {
    if (window_mode_ && display_ != EGL_NO_DISPLAY) eglSwapBuffers(display_, surface_);
}

// The destination must hold width * height * 4 bytes, which the function can't check. A size of
// zero or less leaves it untouched.
void EGLRenderer::readPixels(uint8_t* destination, int width, int height) {
    if (!destination) {
        err("readPixels: buffer is null");
        return;
    }
    if (width <= 0 || height <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> temp(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, temp.data());
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) err("readPixels: glReadPixels error: 0x" + hex(error));
    for (int y = 0; y < height; ++y) {
        std::memcpy(destination + static_cast<size_t>(y) * row,
                    temp.data() + static_cast<size_t>(height - 1 - y) * row, row);
    }
}

// Needs the context current in the calling thread. The pixels are read before the file is opened,
// so a GL error leaves no file behind.
bool EGLRenderer::saveFrameToPPM(const std::string& path) {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::vector<uint8_t> rgba(pixels * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        err("GL error reading pixels: 0x" + hex(error));
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        err("Failed to open file: " + path);
        return false;
    }
    // P6 is the binary PPM form: this text header, then RGB bytes from the top line down.
    std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
    std::vector<uint8_t> rgb(static_cast<size_t>(width_) * 3);
    for (int y = height_ - 1; y >= 0; --y) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4;
        // PPM has no alpha, so only the first three bytes of a pixel are taken.
        for (int x = 0; x < width_; ++x) std::memcpy(&rgb[static_cast<size_t>(x) * 3], src + x * 4, 3);
        std::fwrite(rgb.data(), 1, rgb.size(), file);
    }
    std::fclose(file);
    return true;
}

void EGLRenderer::cleanup() {
    // GL names belong to the context: delete them with it current here, then let go of it.
    const bool current = display_ != EGL_NO_DISPLAY && context_ != EGL_NO_CONTEXT &&
                         eglMakeCurrent(display_, surface_, surface_, context_);
    // If the context can't be made current, for instance because another thread holds it, the
    // names are not deleted one by one; they go with the context itself.
    if (current) {
        if (program_) glDeleteProgram(program_);
        if (vertex_shader_) glDeleteShader(vertex_shader_);
        if (fragment_shader_) glDeleteShader(fragment_shader_);
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (color_texture_) glDeleteTextures(1, &color_texture_);
        if (depth_renderbuffer_) glDeleteRenderbuffers(1, &depth_renderbuffer_);
        // EGL puts off destroying a context or surface that is still current, so it is released
        // first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    program_ = vertex_shader_ = fragment_shader_ = framebuffer_ = color_texture_ = depth_renderbuffer_ = 0;
    if (context_ != EGL_NO_CONTEXT) {
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
    }
    if (surface_ != EGL_NO_SURFACE) {
        eglDestroySurface(display_, surface_);
        surface_ = EGL_NO_SURFACE;
    }
    // Comes after context and surface, which belong to the display, and before the X connection
    // and GBM device, on which the display is built.
    if (display_ != EGL_NO_DISPLAY && display_initialized_) eglTerminate(display_);
    display_ = EGL_NO_DISPLAY;
    display_initialized_ = false;
    if (x_window_) {
        // The window goes before the connection it was created on. The members are zeroed, so
        // cleanup() may run again, as it does from the destructor.
        XDestroyWindow(x_display_, x_window_);
        x_window_ = 0;
    }
    if (x_display_) {
        XCloseDisplay(x_display_);
        x_display_ = nullptr;
    }
    if (gbm_device_) {
        gbm_device_destroy(gbm_device_);
        gbm_device_ = nullptr;
    }
    if (drm_fd_ >= 0) {
        close(drm_fd_);
        drm_fd_ = -1;
    }
}

}  // namespace gyroscene
