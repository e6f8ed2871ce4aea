#include "embedder/binary_messenger.h"

#include <memory>
#include <mutex>

namespace zv::embedder {

// One slot per channel for the messenger's life; the host keeps a pointer to it as user data.
// The handler is swapped under the lock and called from a copy, so a handler may replace or remove
// itself while it runs.
struct BinaryMessenger::HandlerSlot {
    ZvMessengerRef messenger = nullptr;
    std::mutex mutex;
    std::shared_ptr<const BinaryMessageHandler> handler;

    static void onMessage(ZvMessengerRef messenger, const ZvPlatformMessage* message, void* user) {
        auto* slot = static_cast<HandlerSlot*>(user);
        std::shared_ptr<const BinaryMessageHandler> handler;
        {
            std::lock_guard lock(slot->mutex);
            handler = slot->handler;
        }
        const ZvMessageResponseHandle* response = message->response_handle;
        auto replied = std::make_shared<std::once_flag>();
        BinaryReply reply = [messenger, response, replied](const uint8_t* data, size_t size) {
            std::call_once(*replied,
                           [&] { messenger->api->messenger_send_response(messenger, response, data, size); });
        };
        if (!handler) {
            reply(nullptr, 0);
            return;
        }
        try {
            (*handler)(message->message, message->message_size, reply);
        } catch (...) {
            // An exception must not cross into the host; the caller still gets an answer (a no-op
            // when the handler answered before it threw).
            reply(nullptr, 0);
        }
    }
};

BinaryMessenger::BinaryMessenger(ZvMessengerRef messenger) : messenger_(messenger) {}

BinaryMessenger::~BinaryMessenger() {
    for (auto& [channel, slot] : slots_) {
        messenger_->api->messenger_set_callback(messenger_, channel.c_str(), nullptr, nullptr);
    }
}

void BinaryMessenger::Send(const std::string& channel, const uint8_t* message, size_t size,
                           BinaryReply reply) const {
    if (!reply) {
        messenger_->api->messenger_send_with_reply(messenger_, channel.c_str(), message, size, nullptr,
                                                   nullptr);
        return;
    }
    auto* boxed = new BinaryReply(std::move(reply));
    auto trampoline = [](const uint8_t* data, size_t dataSize, void* user) {
        std::unique_ptr<BinaryReply> fn(static_cast<BinaryReply*>(user));
        (*fn)(data, dataSize);
    };
    if (!messenger_->api->messenger_send_with_reply(messenger_, channel.c_str(), message, size, trampoline,
                                                    boxed)) {
        // The host refused it (shut down): nobody will answer, so answer "not implemented" here.
        std::unique_ptr<BinaryReply> fn(boxed);
        (*fn)(nullptr, 0);
    }
}

void BinaryMessenger::SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
    auto it = slots_.find(channel);
    if (it == slots_.end()) {
        if (!handler) return;
        auto slot = std::make_unique<HandlerSlot>();
        slot->messenger = messenger_;
        it = slots_.emplace(channel, std::move(slot)).first;
    }
    HandlerSlot* slot = it->second.get();
    {
        std::lock_guard lock(slot->mutex);
        slot->handler = handler ? std::make_shared<const BinaryMessageHandler>(std::move(handler)) : nullptr;
    }
    if (slot->handler) {
        messenger_->api->messenger_set_callback(messenger_, channel.c_str(), &HandlerSlot::onMessage, slot);
    } else {
        messenger_->api->messenger_set_callback(messenger_, channel.c_str(), nullptr, nullptr);
    }
}

}  // namespace zv::embedder
