#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "view_math.h"

struct gbm_device;
typedef struct _XDisplay Display;

namespace gyroscene {

struct GyrosceneConstants {
    static constexpr float AMBIENT_STRENGTH = 0.6f;
    static constexpr float DIFFUSE_STRENGTH = 0.5f;
};

// The viewer's shader pair: normals stay in model space, so the light turns with the model.
extern const char* const kViewerVertexShader;
extern const char* const kViewerFragmentShader;

// One GLES2 context drawing into an offscreen framebuffer that is read back into memory. Not
// thread-safe: the caller serialises calls and keeps the context current on the calling thread.
class EGLRenderer {
public:
    // drm_nodes: the render nodes tried for GBM when EGL has no usable default display.
    EGLRenderer();
    explicit EGLRenderer(std::vector<std::string> drm_nodes);
    ~EGLRenderer();
    EGLRenderer(const EGLRenderer&) = delete;
    EGLRenderer& operator=(const EGLRenderer&) = delete;

    bool initialize(int width, int height, bool window_mode);
    bool loadShaders(const char* vertex_source, const char* fragment_source);
    bool compileShader(GLuint shader, const char* source);
    bool linkProgram();
    bool makeContextCurrent();
    void releaseContext();

    void beginFrame();
    void setMVP(const Matrix4& mvp);
    void setModel(const Matrix4& model);
    void setLighting(float dx, float dy, float dz, float red, float green, float blue);
    void setObjectColor(float red, float green, float blue);
    void renderMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                    const std::vector<uint32_t>& indices);
    void endFrame();
    void swapBuffers();
    void readPixels(uint8_t* destination, int width, int height);
    bool saveFrameToPPM(const std::string& path);
    void cleanup();

    int width() const { return width_; }
    int height() const { return height_; }
    // Which way the display was found: "default", "gbm", "surfaceless" or "x11"; empty before.
    const std::string& displayKind() const { return display_kind_; }

private:
    bool openOffscreenDisplay();
    bool openGbmDisplay();
    bool openSurfacelessDisplay();
    void closeDisplay();

    std::vector<std::string> drm_nodes_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    int drm_fd_ = -1;
    gbm_device* gbm_device_ = nullptr;
    Display* x_display_ = nullptr;
    unsigned long x_window_ = 0;
    bool window_mode_ = false;
    GLuint framebuffer_ = 0;
    GLuint color_texture_ = 0;
    GLuint depth_renderbuffer_ = 0;
    GLuint program_ = 0;
    GLuint vertex_shader_ = 0;
    GLuint fragment_shader_ = 0;
    GLint position_location_ = 0;
    GLint normal_location_ = 0;
    GLint mvp_location_ = 0;
    GLint light_dir_location_ = 0;
    GLint object_color_location_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool uint_indices_ = true;
    bool display_initialized_ = false;
    std::string display_kind_;
};

}  // namespace gyroscene
