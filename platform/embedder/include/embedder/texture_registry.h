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
// thread; drawing (copyFrame) runs on the UI thread.
class TextureRegistry : public QObject {
    Q_OBJECT
public:
    // Answers the newest RGBA image; called while drawing. The pixels must stay valid until
    // release() is called (the registry copies them first).
    struct Frame {
        const uint8_t* pixels = nullptr;
        size_t width = 0;
        size_t height = 0;
        std::function<void()> release;
    };
    using CopyCallback = std::function<std::optional<Frame>(size_t wishedWidth, size_t wishedHeight)>;

    explicit TextureRegistry(QObject* parent = nullptr);
    ~TextureRegistry() override;

    // Answers the new id (ids start at 1 and are never reused).
    int64_t registerTexture(CopyCallback copy);
    // Coalesced: many marks before the UI thread runs give one frameAvailable. Never waits on the
    // UI thread. false for an unknown or unregistered id.
    bool markFrameAvailable(int64_t id);
    // No copy starts after this call; done runs later on the UI thread once no copy is running.
    void unregisterTexture(int64_t id, std::function<void()> done = {});
    bool contains(int64_t id) const;
    int textureCount() const;

    // Asks the texture's copy callback for its newest image and copies it (RGBA8888).
    // Null image for an unknown texture or when the callback has nothing.
    QImage copyFrame(int64_t id, QSize wished = QSize());

    // Runs every pending unregistration completion whose copies ended (shutdown).
    void flushCompletions();

signals:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace zv
