#include "embedder/texture_registry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

namespace zv {

namespace {
struct Entry {
    TextureRegistry::CopyCallback copy;
    std::atomic<bool> markPending{false};
    int copying = 0;  // guarded by Impl::mutex
    bool unregistered = false;
    std::vector<std::function<void()>> completions;
};
}  // namespace

struct TextureRegistry::Impl {
    TextureRegistry* q = nullptr;
    mutable std::mutex mutex;
    bool alive = true;
    int64_t nextId = 1;
    std::map<int64_t, std::shared_ptr<Entry>> entries;
    std::vector<std::function<void()>> readyCompletions;
    bool drainPosted = false;

    // Caller holds mutex.
    void postLocked(std::function<void()> fn) {
        if (!alive) return;
        QMetaObject::invokeMethod(q, std::move(fn), Qt::QueuedConnection);
    }
    // Caller holds mutex.
    void scheduleCompletionsLocked(std::vector<std::function<void()>> done) {
        for (auto& f : done) {
            if (f) readyCompletions.push_back(std::move(f));
        }
        if (!readyCompletions.empty() && !drainPosted) {
            drainPosted = true;
            postLocked([this] { drain(); });
        }
    }
    void drain() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            drainPosted = false;
            run.swap(readyCompletions);
        }
        for (auto& f : run) f();
    }
};

TextureRegistry::TextureRegistry(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
    d_->q = this;
}

TextureRegistry::~TextureRegistry() {
    {
        std::lock_guard lock(d_->mutex);
        d_->alive = false;
    }
    // Nothing can be copying any more (copies run on this thread): let the owners release.
    d_->drain();
}

int64_t TextureRegistry::registerTexture(CopyCallback copy) {
    auto entry = std::make_shared<Entry>();
    entry->copy = std::move(copy);
    std::lock_guard lock(d_->mutex);
    int64_t id = d_->nextId++;
    d_->entries.emplace(id, std::move(entry));
    return id;
}

bool TextureRegistry::markFrameAvailable(int64_t id) {
    std::lock_guard lock(d_->mutex);
    auto it = d_->entries.find(id);
    if (it == d_->entries.end()) return false;
    std::shared_ptr<Entry> entry = it->second;
    // Only the first mark since the UI thread last looked posts anything.
    if (!entry->markPending.exchange(true)) {
        d_->postLocked([this, entry, id] {
            entry->markPending = false;
            if (!entry->unregistered) emit frameAvailable(id);
        });
    }
    return true;
}

void TextureRegistry::unregisterTexture(int64_t id, std::function<void()> done) {
    std::lock_guard lock(d_->mutex);
    auto it = d_->entries.find(id);
    if (it == d_->entries.end()) {
        // Unknown id: still answer, so the owner can release what it kept for the texture.
        d_->scheduleCompletionsLocked({std::move(done)});
        return;
    }
    std::shared_ptr<Entry> entry = it->second;
    d_->entries.erase(it);
    entry->unregistered = true;
    if (entry->copying == 0) {
        d_->scheduleCompletionsLocked({std::move(done)});
    } else if (done) {
        entry->completions.push_back(std::move(done));
    }
    d_->postLocked([this, id] { emit textureUnregistered(id); });
}

bool TextureRegistry::contains(int64_t id) const {
    std::lock_guard lock(d_->mutex);
    return d_->entries.count(id) > 0;
}

int TextureRegistry::textureCount() const {
    std::lock_guard lock(d_->mutex);
    return static_cast<int>(d_->entries.size());
}

QImage TextureRegistry::copyFrame(int64_t id, QSize wished) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->entries.find(id);
        if (it == d_->entries.end()) return {};
        entry = it->second;
        ++entry->copying;
    }
    QImage image;
    std::optional<Frame> frame;
    try {
        frame = entry->copy ? entry->copy(static_cast<size_t>(std::max(0, wished.width())),
                                          static_cast<size_t>(std::max(0, wished.height())))
                            : std::nullopt;
    } catch (...) {
        frame.reset();
    }
    if (frame && frame->pixels && frame->width > 0 && frame->height > 0 && frame->width <= 32768 &&
        frame->height <= 32768) {
        image = QImage(frame->pixels, static_cast<int>(frame->width), static_cast<int>(frame->height),
                       static_cast<qsizetype>(frame->width * 4), QImage::Format_RGBA8888)
                    .copy();
    }
    if (frame && frame->release) frame->release();
    {
        std::lock_guard lock(d_->mutex);
        if (--entry->copying == 0 && entry->unregistered && !entry->completions.empty()) {
            d_->scheduleCompletionsLocked(std::move(entry->completions));
            entry->completions.clear();
        }
    }
    return image;
}

void TextureRegistry::flushCompletions() { d_->drain(); }

}  // namespace zv
