/*
 * Keeps one texture per consumer key and counts its holders. acquire tries, in order, the active
 * texture, a creation already under way, the key's orphan and a new creation. release moves a
 * texture whose count reaches zero to the orphans, where the next acquire of that key can revive
 * it. Coroutines share the maps across suspensions, so after a wait they test the alive_ token
 * before touching a member again. Camera ids outlast a release and are dropped by forgetAll.
 */
#include "features/video_texture/data/services/plugin_video_texture_registry.h"

#include <vector>

#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {

const QString kTag = QStringLiteral("VideoTextureRegistry");

QVariant idValue(std::int64_t id) { return QVariant::fromValue<qint64>(id); }

}  // namespace

QCoro::Task<> TextureCreationGate::wait() {
    // opened fires once, so a caller arriving after it would wait forever without this early
    // return.
    if (open_) co_return;
    co_await qCoro(this, &TextureCreationGate::opened);
}

PluginVideoTextureRegistry::PluginVideoTextureRegistry(VideoTexturePlugin& plugin) : plugin_(plugin) {}

PluginVideoTextureRegistry::~PluginVideoTextureRegistry() {
    // The token must expire before a gate opens, because a resumed acquire reads it to decide
    // whether the members may still be used.
    alive_.reset();
    forgetAll();
    // Acquires waiting on a creation resume, see the registry gone and answer nothing.
    auto gates = std::move(inFlight_);
    for (auto& [key, gate] : gates) gate->open();
}

QCoro::Task<std::optional<VideoTextureReservation>> PluginVideoTextureRegistry::acquire(QString consumerKey,
                                                                                        int width,
                                                                                        int height) {
    const QString& key = consumerKey;
    if (activeTextures_.count(key) && cameraIds_.count(key)) {
        // The requested size plays no part here: a further holder shares the active texture at the
        // size it was made.
        const int count = ++referenceCounts_[key];
        devLogInfo(QStringLiteral("Reusing active texture for ") + key, kTag,
                   LogData{{QStringLiteral("textureId"), idValue(activeTextures_[key])},
                           {QStringLiteral("references"), count},
                           {QStringLiteral("restoration"), false}});
        co_return VideoTextureReservation{activeTextures_[key], cameraIds_[key]};
    }

    if (auto it = inFlight_.find(key); it != inFlight_.end()) {
        std::shared_ptr<TextureCreationGate> gate = it->second;
        // Taken before the suspension, since alive_ itself may be gone with the registry when the
        // wait ends.
        std::weak_ptr<bool> alive = alive_;
        co_await gate->wait();
        if (alive.expired()) co_return std::nullopt;
        // After a successful creation each waiter adds its own reference: the creating acquire set
        // 1, so two waiters bring it to 3. After a failed one the key is still inactive and the
        // code below goes on.
        if (activeTextures_.count(key) && cameraIds_.count(key)) {
            ++referenceCounts_[key];
            co_return VideoTextureReservation{activeTextures_[key], cameraIds_[key]};
        }
    }

    if (auto it = orphans_.find(key); it != orphans_.end()) {
        const std::int64_t textureId = it->second;
        // Taken out before anything can suspend, so another acquire of the key cannot claim the
        // same orphan. create receives the id to put it back on failure.
        orphans_.erase(it);
        const int cameraId = cameraIdFor(key);
        auto size = sizes_.find(key);
        // An orphan made at 640x480 and asked for at 1280x720 goes through create under the same
        // camera id; asked for at 640x480 it is revived below with a count of 1.
        if (size != sizes_.end() && size->second != std::make_pair(width, height)) {
            // Shown at the old size otherwise: the texture is made again at the new one.
            co_return co_await create(key, width, height, textureId);
        }
        activeTextures_[key] = textureId;
        referenceCounts_[key] = 1;
        devLogInfo(QStringLiteral("Reusing orphaned texture for ") + key, kTag,
                   LogData{{QStringLiteral("textureId"), idValue(textureId)},
                           {QStringLiteral("cameraId"), cameraId},
                           {QStringLiteral("restoration"), false}});
        co_return VideoTextureReservation{textureId, cameraId};
    }

    co_return co_await create(key, width, height, std::nullopt);
}

QCoro::Task<std::optional<VideoTextureReservation>> PluginVideoTextureRegistry::create(
    QString key, int width, int height, std::optional<std::int64_t> orphan) {
    auto gate = std::make_shared<TextureCreationGate>();
    // Registered before the first suspension, so an acquire of the same key that arrives meanwhile
    // waits for this creation instead of starting a second one.
    inFlight_[key] = gate;
    std::weak_ptr<bool> alive = alive_;
    std::optional<VideoTextureReservation> answer;
    try {
        const int cameraId = cameraIdFor(key);
        // The plug-in lives for the whole run, longer than any creation.
        const std::int64_t textureId = co_await plugin_.createTexture(cameraId, width, height);
        // Only locals are touched once the token has expired. The gate is held by this frame, and
        // opening it again after the destructor did so has no effect.
        if (alive.expired()) {
            gate->open();
            co_return std::nullopt;
        }
        activeTextures_[key] = textureId;
        // The single reference belongs to the acquire that started the creation; waiters add
        // theirs after the gate opens.
        referenceCounts_[key] = 1;
        sizes_[key] = {width, height};
        devLogInfo((orphan ? QStringLiteral("Resized orphaned texture for ")
                           : QStringLiteral("Created video texture for ")) +
                       key,
                   kTag,
                   LogData{{QStringLiteral("textureId"), idValue(textureId)},
                           {QStringLiteral("cameraId"), cameraId},
                           {QStringLiteral("width"), width},
                           {QStringLiteral("height"), height}});
        answer = VideoTextureReservation{textureId, cameraId};
    } catch (const std::exception& e) {
        if (alive.expired()) {
            gate->open();
            co_return std::nullopt;
        }
        devLogError(QStringLiteral("Failed to create video texture for ") + key, kTag, errorText(e));
        // The texture of the old size still exists: it stays the key's orphan.
        if (orphan) orphans_[key] = *orphan;
    }
    // The results are stored and the entry removed before the gate opens, so a resumed waiter
    // finds the maps settled. Comparing gates leaves alone an entry that another creation of the
    // key has put in its place.
    if (auto it = inFlight_.find(key); it != inFlight_.end() && it->second == gate) inFlight_.erase(it);
    gate->open();
    co_return answer;
}

// A key keeps its id until forgetAll. The counter is not reset there: if two keys got 1000 and
// 1001, the first key asked for after a clean-up gets 1002, so ids do not repeat.
int PluginVideoTextureRegistry::cameraIdFor(const QString& key) {
    if (auto it = cameraIds_.find(key); it != cameraIds_.end()) return it->second;
    const int id = nextCameraId_++;
    cameraIds_[key] = id;
    keysByCameraId_[id] = key;
    return id;
}

void PluginVideoTextureRegistry::release(const QString& consumerKey) {
    auto it = activeTextures_.find(consumerKey);
    if (it == activeTextures_.end()) {
        devLogInfo(QStringLiteral("No active texture to release for ") + consumerKey, kTag);
        return;
    }
    int& count = referenceCounts_[consumerKey];
    // With two holders the first release leaves 1 and the texture stays active; the second reaches
    // 0 and orphans it. The count stops at 0 and cannot go negative.
    count = count > 0 ? count - 1 : 0;
    if (count == 0) moveToOrphans(consumerKey);
}

// The key must be active, as at() throws otherwise. Its camera id and size stay recorded, which
// lets acquire revive the orphan under the same id and compare sizes.
void PluginVideoTextureRegistry::moveToOrphans(const QString& key) {
    if (releasing_.count(key)) return;
    releasing_.insert(key);
    // Clears the mark on every way out, exceptions included; a mark left behind would block later
    // releases of the key.
    struct ClearMark {
        std::set<QString>& marks;
        QString key;
        ~ClearMark() { marks.erase(key); }
    } clear{releasing_, key};
    const std::int64_t textureId = activeTextures_.at(key);
    orphans_[key] = textureId;
    activeTextures_.erase(key);
    referenceCounts_.erase(key);
    devLogInfo(
        QStringLiteral("Preserved released texture for orphan reuse"), kTag,
        LogData{{QStringLiteral("consumerKey"), key}, {QStringLiteral("textureId"), idValue(textureId)}});
}

std::optional<std::int64_t> PluginVideoTextureRegistry::textureIdFor(const QString& consumerKey) const {
    auto it = activeTextures_.find(consumerKey);
    if (it == activeTextures_.end()) return std::nullopt;
    return it->second;
}

int PluginVideoTextureRegistry::referenceCount(const QString& consumerKey) const {
    auto it = referenceCounts_.find(consumerKey);
    return it == referenceCounts_.end() ? 0 : it->second;
}

bool PluginVideoTextureRegistry::hasOrphan(const QString& consumerKey) const {
    return orphans_.count(consumerKey) > 0;
}

QCoro::Task<> PluginVideoTextureRegistry::cleanupAll() {
    std::weak_ptr<bool> alive = alive_;
    // The gates are copied because create erases entries from inFlight_ while this coroutine is
    // suspended, which would upset a loop over the map.
    std::vector<std::shared_ptr<TextureCreationGate>> gates;
    gates.reserve(inFlight_.size());
    for (const auto& [key, gate] : inFlight_) gates.push_back(gate);
    for (const auto& gate : gates) {
        co_await gate->wait();
        if (alive.expired()) co_return;
    }
    // Runs after the waits so that textures those creations have just made active are forgotten
    // too.
    forgetAll();
}

void PluginVideoTextureRegistry::forgetAll() {
    // Keys are copied first because moveToOrphans erases from activeTextures_, and its reference
    // parameter must outlive that erasure. The orphans it produces are cleared right after the
    // loop.
    std::vector<QString> keys;
    keys.reserve(activeTextures_.size());
    for (const auto& [key, id] : activeTextures_) keys.push_back(key);
    for (const QString& key : keys) {
        referenceCounts_[key] = 0;
        orphans_.erase(key);
        moveToOrphans(key);
    }
    orphans_.clear();
    cameraIds_.clear();
    keysByCameraId_.clear();
    sizes_.clear();
}

}  // namespace zv
