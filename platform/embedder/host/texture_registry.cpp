/*
 * Hands out texture frames as QImages and holds back an owner's completion until the frames lent
 * from its texture have come back. sharedFrame counts a loan and calls the copy callback;
 * returnFrame ends the loan, either directly or through the QImage cleanup. Completions gather in
 * a shared list that a queued drain empties on the registry's thread. One mutex guards the map,
 * the loan counts and that list, and callbacks run with it released, so they may call the registry
 * again.
 */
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
    int lent = 0;  // frames handed out and not yet released; guarded by Impl::mutex
    bool unregistered = false;
    std::vector<std::function<void()>> completions;
};
}  // namespace

// Held by shared_ptr because a lent image can outlive the registry and still needs the mutex and
// the alive flag.
struct TextureRegistry::Impl {
    TextureRegistry* q = nullptr;
    mutable std::mutex mutex;
    bool alive = true;
    // Ids count up from 1 and are not reused, so a stale id cannot reach a newer texture.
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
    // A frame of entry went back: an unregistration waiting for it may finish. Any thread.
    void returnFrame(Entry& entry) {
        std::vector<std::function<void()>> runNow;
        {
            std::lock_guard lock(mutex);
            // With two frames out, the first return leaves 1 and stops here; the second reaches 0
            // and releases the completions, provided the texture was unregistered meanwhile.
            if (--entry.lent > 0 || !entry.unregistered || entry.completions.empty()) return;
            if (alive) {
                scheduleCompletionsLocked(std::move(entry.completions));
            } else {
                runNow = std::move(entry.completions);  // the registry is gone: nobody else will
            }
            entry.completions.clear();
        }
        for (auto& f : runNow) {
            if (f) f();
        }
    }
    void drain() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            // Cleared under the same lock as the swap, so a completion added while these run posts
            // a new drain.
            drainPosted = false;
            run.swap(readyCompletions);
        }
        for (auto& f : run) f();
    }
};

TextureRegistry::TextureRegistry(QObject* parent) : QObject(parent), d_(std::make_shared<Impl>()) {
    d_->q = this;
}

TextureRegistry::~TextureRegistry() {
    {
        std::lock_guard lock(d_->mutex);
        // From here on nothing is posted to the dying object, and returnFrame runs completions
        // itself on the releasing thread.
        d_->alive = false;
    }
    // Frames still held outside run their owners' completions when released.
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
    // With no loan out, done is queued at once; otherwise it waits in the entry, which the
    // borrowers keep alive after the erase.
    if (entry->lent == 0) {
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

namespace {
// What a shared image keeps until its last copy goes.
struct Lent {
    std::shared_ptr<TextureRegistry::Impl> registry;
    std::shared_ptr<Entry> entry;
    std::function<void()> release;
};
}  // namespace

void TextureRegistry::returnLent(void* lent) {
    std::unique_ptr<Lent> held(static_cast<Lent*>(lent));
    // The pixels go back before the loan ends, so the completion cannot run while the frame is
    // still held.
    if (held->release) held->release();
    held->registry->returnFrame(*held->entry);
}

QImage TextureRegistry::sharedFrame(int64_t id, QSize wished) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->entries.find(id);
        if (it == d_->entries.end()) return {};
        entry = it->second;
        // Counted before the callback runs, so an unregistration during the copy waits for it.
        ++entry->lent;
    }
    std::optional<Frame> frame;
    try {
        // An invalid QSize is -1 by -1 and reaches the callback as 0 by 0.
        frame = entry->copy ? entry->copy(static_cast<size_t>(std::max(0, wished.width())),
                                          static_cast<size_t>(std::max(0, wished.height())))
                            : std::nullopt;
    } catch (...) {
        frame.reset();
    }
    const bool usable = frame && frame->pixels && frame->width > 0 && frame->height > 0 &&
                        frame->width <= 32768 && frame->height <= 32768;
    const QImage::Format format = frame && frame->bgrx ? QImage::Format_RGB32 : QImage::Format_RGBA8888;
    if (usable && frame->release) {
        // No copy: the image borrows the pixels, and the texture counts as in use until it goes.
        auto* lent = new Lent{d_, entry, std::move(frame->release)};
        return QImage(frame->pixels, static_cast<int>(frame->width), static_cast<int>(frame->height),
                      static_cast<qsizetype>(frame->width * 4), format, &returnLent, lent);
    }
    QImage image;
    if (usable) {
        // This QImage only wraps the pixels, so copy() gives the result memory of its own.
        image = QImage(frame->pixels, static_cast<int>(frame->width), static_cast<int>(frame->height),
                       static_cast<qsizetype>(frame->width * 4), format)
                    .copy();
    }
    // Reached with a release only when the frame was unusable; the lending path has already
    // returned.
    if (frame && frame->release) frame->release();
    d_->returnFrame(*entry);
    return image;
}

// Runs ready completions on the calling thread; those waiting for a lent frame stay put.
void TextureRegistry::flushCompletions() { d_->drain(); }

}  // namespace zv
