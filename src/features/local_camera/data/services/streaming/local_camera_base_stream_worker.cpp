/*
 * Runs the worker thread of one camera stream from the owner's side and turns what the thread
 * posts into stream events. A start opens a receive port and spawns the thread, which answers with
 * its own inbox; the start request goes back through that inbox, and statistics, frames, errors
 * and the stop notice then arrive as messages. Frames are wrapped in leases that carry the way
 * back to the SDK. A stop asks the thread and waits for its notice up to a limit. Every ending
 * goes through the same cleanup, which acts once per start.
 */
#include "features/local_camera/data/services/streaming/local_camera_base_stream_worker.h"

#include <QPointer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "zantrisdk/zantri_camera_frame.h"

namespace zv {

LocalCameraBaseStreamWorker::LocalCameraBaseStreamWorker(LocalCameraStreamRequest request,
                                                         std::function<void()> onStopped,
                                                         LocalCameraBaseStreamWorkerOptions options,
                                                         QObject* parent)
    : LocalCameraStreamWorker(parent),
      request_(std::move(request)),
      onStopped_(std::move(onStopped)),
      options_(std::move(options)) {}

// A finished cleanup has reset both pointers. If either is left, the thread and the port must be
// ended here, because the port's listener points at this object.
LocalCameraBaseStreamWorker::~LocalCameraBaseStreamWorker() {
    if (worker_ || receivePort_) cleanup();
}

QCoro::Task<> LocalCameraBaseStreamWorker::start() {
    // The object may be destroyed while this coroutine is suspended, so members are touched after
    // the wait only once self has been checked.
    QPointer<LocalCameraBaseStreamWorker> self(this);
    stopping_ = false;
    cleanedUp_ = false;
    auto ready = std::make_shared<LocalCameraOneShot>();
    ready_ = ready;

    // Frames that never reach this side (port closed under them) still go back to the SDK; this
    // runs on any thread, so it captures copies only.
    const LocalCameraBaseStreamWorkerOptions options = options_;
    const auto handle = static_cast<std::int32_t>(request_.handleId);
    // A new counter for each start: a frame released late from an earlier start counts down its
    // own counter and not the one the new thread looks at.
    auto dmaFramesOut = std::make_shared<std::atomic<int>>(0);
    dmaFramesOut_ = dmaFramesOut;
    receivePort_ = std::make_shared<LocalCameraUiReceivePort>(
        [options, handle, dmaFramesOut](const LocalCameraStreamPortItem& item) {
            const auto* message = std::get_if<LocalCameraStreamIsolateMessage>(&item);
            if (message == nullptr) return;
            if (const auto* frame = message->payloadAs<LocalCameraRegularFrameIsolatePayload>();
                frame && message->type == LocalCameraStreamIsolateMessageType::regularFrame) {
                // The address travels as a plain integer, so the buffer object is put together
                // again just to free it.
                CameraImageBuffer{reinterpret_cast<std::uint8_t*>(static_cast<std::intptr_t>(frame->address)),
                                  static_cast<std::int32_t>(frame->size), options.library}
                    .free();
            } else if (const auto* dma = message->payloadAs<LocalCameraDmaFrameIsolatePayload>();
                       dma && message->type == LocalCameraStreamIsolateMessageType::dmaFrame) {
                if (options.library != nullptr) {
                    options.library->releaseDMABuffer(handle, static_cast<std::int32_t>(dma->dmaFd));
                } else {
                    releaseDMABuffer(handle, static_cast<std::int32_t>(dma->dmaFd));
                }
                dmaFramesOut->fetch_sub(1);
            }
        });
    receivePort_->listen([this](const LocalCameraStreamPortItem& item) { onPortItem(item); });

    try {
        worker_ = LocalCameraStreamWorkerThread::spawn(
            receivePort_->sendPort(),
            LocalCameraStreamIsolateOptions{options_.library, options_.now, dmaFramesOut});
    } catch (const std::exception& e) {
        cleanup();
        throw StateError(QStringLiteral("Failed to start local camera stream isolate: ") + errorText(e));
    }
    // Cleanup fires this signal as well, so waking does not prove that the thread is up. The check
    // below tells the cases apart: after a cleanup cleanedUp_ is set and the inbox is gone, and
    // the start fails.
    co_await ready->wait();
    if (!self || cleanedUp_ || !workerSendPort_) {
        throw StateError(QStringLiteral("Local camera stream start was superseded by a stop request: ") +
                         request_.key.id());
    }
    // Directly connected listeners run inside publish and may delete this object, hence the look
    // at self before cleaning up.
    try {
        publish(std::make_shared<LocalCameraStreamStartedEvent>(request_.key));
    } catch (const std::exception& e) {
        if (self) cleanup();
        throw StateError(QStringLiteral("Failed to start local camera stream isolate: ") + errorText(e));
    }
}

void LocalCameraBaseStreamWorker::onPortItem(const LocalCameraStreamPortItem& item) {
    // The thread's inbox has arrived. The start request is sent before the waiting start is woken,
    // so it goes ahead of anything the caller sends once start has returned.
    if (const auto* port = std::get_if<std::shared_ptr<LocalCameraWorkerInbox>>(&item)) {
        workerSendPort_ = *port;
        workerSendPort_->send(
            LocalCameraStreamIsolateMessage::start(LocalCameraStreamStartPayload::fromRequest(request_)));
        if (ready_) ready_->fire();
        return;
    }
    handleMessage(std::get<LocalCameraStreamIsolateMessage>(item));
}

// A statistics or frame message whose payload is not of the expected kind is dropped. An error
// without a code is still reported, as -999, so that listeners learn of it.
void LocalCameraBaseStreamWorker::handleMessage(const LocalCameraStreamIsolateMessage& message) {
    const LocalCameraStreamKey& key = request_.key;
    switch (message.type) {
        case LocalCameraStreamIsolateMessageType::frameStats: {
            const auto* p = message.payloadAs<LocalCameraFrameStatsIsolatePayload>();
            if (!p) return;
            publish(std::make_shared<LocalCameraStreamFrameEvent>(
                key, std::make_shared<LocalCameraFrameStatsPacket>(key, p->fps)));
            return;
        }
        case LocalCameraStreamIsolateMessageType::regularFrame: {
            const auto* p = message.payloadAs<LocalCameraRegularFrameIsolatePayload>();
            if (!p) return;
            // The release must work after this object is gone: a sink may keep the packet.
            const ZantriCameraFrameLibrary* library = options_.library;
            auto lease = std::make_shared<LocalCameraNativeBufferLease>(
                p->address, p->size, [library](std::int64_t a, std::int64_t s) {
                    CameraImageBuffer{reinterpret_cast<std::uint8_t*>(static_cast<std::intptr_t>(a)),
                                      static_cast<std::int32_t>(s), library}
                        .free();
                });
            publish(std::make_shared<LocalCameraStreamFrameEvent>(
                key, std::make_shared<LocalCameraRegularFramePacket>(key, p->width, p->height, p->format,
                                                                     p->fps, std::move(lease))));
            return;
        }
        case LocalCameraStreamIsolateMessageType::dmaFrame: {
            const auto* p = message.payloadAs<LocalCameraDmaFrameIsolatePayload>();
            if (!p) return;
            // The release must work after this object is gone: a sink may keep the packet.
            const LocalCameraBaseStreamWorkerOptions options = options_;
            const auto handle = static_cast<std::int32_t>(request_.handleId);
            const std::shared_ptr<std::atomic<int>> out = dmaFramesOut_;
            auto lease =
                std::make_shared<LocalCameraDmaFdLease>(p->dmaFd, [options, handle, out](std::int64_t fd) {
                    if (options.library != nullptr) {
                        options.library->releaseDMABuffer(handle, static_cast<std::int32_t>(fd));
                    } else {
                        releaseDMABuffer(handle, static_cast<std::int32_t>(fd));
                    }
                    // Counted back once the SDK has it again: the worker thread may grab the next one.
                    if (out) out->fetch_sub(1);
                });
            publish(std::make_shared<LocalCameraStreamFrameEvent>(
                key, std::make_shared<LocalCameraDmaFramePacket>(key, p->width, p->height, p->format, p->fps,
                                                                 std::move(lease))));
            return;
        }
        case LocalCameraStreamIsolateMessageType::error: {
            const auto* code = message.payloadAs<std::int64_t>();
            publish(std::make_shared<LocalCameraStreamErrorEvent>(key, code ? *code : -999));
            return;
        }
        case LocalCameraStreamIsolateMessageType::stopped: {
            if (stopCompleter_) stopCompleter_->fire();
            // While stop() is waiting, firing its signal is enough: it does the cleanup and the
            // announcement itself, and doing them here too would report the stop twice. Otherwise
            // the thread ended unasked and this branch does that work.
            if (!stopping_) {
                QPointer<LocalCameraBaseStreamWorker> self(this);
                cleanup();
                publish(std::make_shared<LocalCameraStreamStoppedEvent>(key));
                // A listener of the stopped event may have deleted this object, so the callback is
                // reached through self.
                if (self && onStopped_) onStopped_();
            }
            return;
        }
        default:
            return;
    }
}

// Once disposed_ is set no further event goes out, so listeners get none after eventsClosed.
void LocalCameraBaseStreamWorker::publish(std::shared_ptr<const LocalCameraStreamEvent> event) {
    if (disposed_) return;
    emit streamEvent(std::move(event));
}

QCoro::Task<> LocalCameraBaseStreamWorker::stop() {
    QPointer<LocalCameraBaseStreamWorker> self(this);
    // A second caller joins the first one's wait. It needs no limit of its own, because the first
    // caller fires the signal even when its time runs out.
    if (stopping_) {
        if (auto current = stopCompleter_) co_await current->wait();
        co_return;
    }
    stopping_ = true;
    auto completer = std::make_shared<LocalCameraOneShot>();
    stopCompleter_ = completer;
    // Without the worker's port there is nobody to ask: clean up at once (a waiting start then
    // fails as superseded).
    const bool canAsk = workerSendPort_ != nullptr && !cleanedUp_;
    if (canAsk) {
        workerSendPort_->send(LocalCameraStreamIsolateMessage::stop());
        try {
            // Running out of time (3000 ms by default) does not throw; the wait just returns. Both
            // outcomes lead to the cleanup below, which terminates the thread whether or not it
            // answered.
            co_await completer->wait(options_.stopTimeoutMs);
        } catch (...) {
        }
    }
    // Has no effect if the thread's notice already fired it; after a timeout it releases the other
    // callers of stop(). The local reference keeps the signal valid even if this object is gone.
    completer->fire();
    if (!self) co_return;
    const LocalCameraStreamKey key = request_.key;
    cleanup();
    publish(std::make_shared<LocalCameraStreamStoppedEvent>(key));
    // Also called when dispose() came during the wait, although publish has then dropped the
    // event.
    if (self && onStopped_) onStopped_();
}

void LocalCameraBaseStreamWorker::requestRegularFrame() {
    if (stopping_ || !workerSendPort_) {
        throw StateError(QStringLiteral("Local camera stream worker is not active."));
    }
    workerSendPort_->send(LocalCameraStreamIsolateMessage::requestRegularFrame());
}

// Ends the thread before closing the port it posts to, giving it up to terminateJoinMs (100 ms by
// default). The flag is set first, so a repeated call returns at once.
void LocalCameraBaseStreamWorker::cleanup() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    if (worker_) {
        worker_->terminate(options_.terminateJoinMs);
        worker_.reset();
    }
    if (receivePort_) {
        receivePort_->close();
        receivePort_.reset();
    }
    workerSendPort_.reset();
    // Dropped without being fired: a stop() still waiting holds its own reference and continues at
    // the latest when its limit passes.
    stopCompleter_.reset();
    // Wakes a start that is still waiting; it finds cleanedUp_ set and throws instead of hanging.
    if (ready_) {
        ready_->fire();
        ready_.reset();
    }
    // With this flag back at false, the empty workerSendPort_ is what makes requestRegularFrame
    // refuse from here on.
    stopping_ = false;
    devLogInfo(QStringLiteral("Stream worker cleaned up"), QStringLiteral("LocalCameraBaseStreamWorker"),
               LogData{{QStringLiteral("streamKey"), request_.key.id()}});
}

// May be called repeatedly: cleanup returns early and eventsClosed is emitted only the first time.
void LocalCameraBaseStreamWorker::dispose() {
    cleanup();
    if (!disposed_) {
        disposed_ = true;
        emit eventsClosed();
    }
}

}  // namespace zv
