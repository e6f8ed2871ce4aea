#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "embedder/plugin_api.h"

namespace zv::embedder {

// Answers one incoming binary message; callable once, from any thread. Empty bytes = not implemented.
using BinaryReply = std::function<void(const uint8_t* data, size_t size)>;
// Handles an incoming binary message (UI thread). The bytes are valid during the call only.
using BinaryMessageHandler = std::function<void(const uint8_t* message, size_t size, BinaryReply reply)>;

// Plug-in side view of the host's messenger. Not owned: lives as long as its registrar.
class BinaryMessenger {
public:
    explicit BinaryMessenger(ZvMessengerRef messenger);
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;
    ~BinaryMessenger();

    // Sends to the application's handler of the channel. reply may be empty; it runs on the UI
    // thread with empty bytes when the application has no handler. Any thread.
    void Send(const std::string& channel, const uint8_t* message, size_t size,
              BinaryReply reply = nullptr) const;
    // Installs or (empty handler) removes the handler of a channel.
    void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler);

    ZvMessengerRef handle() const { return messenger_; }

private:
    struct HandlerSlot;
    ZvMessengerRef messenger_;
    std::map<std::string, std::unique_ptr<HandlerSlot>> slots_;
};

}  // namespace zv::embedder
