#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include <QObject>

#include "features/video_texture/domain/services/video_texture_plugin.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv {

// Ends once, when the creation of one key's texture ends (successfully or not); any number of
// acquires may wait for it.
class TextureCreationGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    // Once: a second signal queued before a waiter's first delivery would run on its freed frame.
    void open() {
        if (open_) return;
        open_ = true;
        Q_EMIT opened();
    }
    QCoro::Task<> wait();

signals:
    void opened();

private:
    bool open_ = false;
};

// Hands out textures of the video output plug-in by consumer key. UI thread only.
class PluginVideoTextureRegistry : public VideoTextureRegistry {
public:
    static constexpr int kFirstCameraId = 1000;

    explicit PluginVideoTextureRegistry(VideoTexturePlugin& plugin);
    // Forgets everything without waiting: creations still in flight find the registry gone.
    ~PluginVideoTextureRegistry() override;

    QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString consumerKey, int width,
                                                                int height) override;
    void release(const QString& consumerKey) override;
    std::optional<std::int64_t> textureIdFor(const QString& consumerKey) const override;
    QCoro::Task<> cleanupAll() override;

    // Reference count of a key (0 when it holds nothing).
    int referenceCount(const QString& consumerKey) const;
    bool hasOrphan(const QString& consumerKey) const;

private:
    int cameraIdFor(const QString& key);
    void moveToOrphans(const QString& key);
    void forgetAll();
    QCoro::Task<std::optional<VideoTextureReservation>> create(QString key, int width, int height,
                                                               std::optional<std::int64_t> orphan);

    VideoTexturePlugin& plugin_;
    std::map<QString, std::int64_t> activeTextures_;
    std::map<QString, int> referenceCounts_;
    // shared: the acquires waiting on a creation keep its gate past its removal from the map
    std::map<QString, std::shared_ptr<TextureCreationGate>> inFlight_;
    std::set<QString> releasing_;
    std::map<QString, int> cameraIds_;
    std::map<int, QString> keysByCameraId_;
    std::map<QString, std::int64_t> orphans_;
    // The size each key's texture was made at, so that a reuse at another size makes it anew.
    std::map<QString, std::pair<int, int>> sizes_;
    int nextCameraId_ = kFirstCameraId;
    // shared: creations and clean-ups in flight hold it weakly to see the registry gone
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
