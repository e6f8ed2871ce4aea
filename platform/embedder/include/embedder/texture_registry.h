#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QObject>
#include <QSize>

namespace zv {

// Textures registered by plug-ins. Registration, frame marks and unregistration are safe from any
// thread; drawing (sharedFrame) runs on the UI thread.
class TextureRegistry : public QObject {
    Q_OBJECT
public:
    // Answers the newest RGBA image; called while drawing. With release set, the pixels stay valid
    // and unchanged until release() is called, which may be much later and on any thread; without
    // it, they are valid during the call only (the registry copies them).
    struct Frame {
        const uint8_t* pixels = nullptr;
        size_t width = 0;
        size_t height = 0;
        std::function<void()> release;
        bool bgrx = false;  // opaque B, G, R, 0xFF bytes instead of R, G, B, A
    };
    using CopyCallback = std::function<std::optional<Frame>(size_t wishedWidth, size_t wishedHeight)>;

    explicit TextureRegistry(QObject* parent = nullptr);
    ~TextureRegistry() override;

    // Answers the new id (ids start at 1 and are never reused).
    int64_t registerTexture(CopyCallback copy);
    // Coalesced: many marks before the UI thread runs give one frameAvailable. Never waits on the
    // UI thread. false for an unknown or unregistered id.
    bool markFrameAvailable(int64_t id);
    // No frame is handed out after this call; done runs later (on the UI thread while the registry
    // lives) once every frame handed out was released.
    void unregisterTexture(int64_t id, std::function<void()> done = {});
    bool contains(int64_t id) const;
    int textureCount() const;

    // Asks the texture's callback for its newest image (RGBA8888), wished being the device-pixel
    // size it will be drawn at (empty: the texture's own size). The image shares the plug-in's
    // pixels where the plug-in lets it keep them; they go back once the last copy of the image
    // is gone. Null image for an unknown texture or when the callback has nothing.
    QImage sharedFrame(int64_t id, QSize wished = QSize());

    // Runs every pending unregistration completion whose frames were released (shutdown).
    void flushCompletions();

signals:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

public:
    struct Impl;

private:
    static void returnLent(void* lent);
    // Shared with the images handed out, which may outlive the registry.
    std::shared_ptr<Impl> d_;
};

}  // namespace zv
