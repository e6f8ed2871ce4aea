#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "features/bralix/domain/services/bralix_inference_stream_service.h"

namespace zv {

class Clock;
class HttpClient;

struct BralixInferenceStreamOptions {
    // The pause between the end of one connection and the next; always the same, no back-off.
    int reconnectDelayMs = 1000;
    // A failure that repeats is logged the first time, then at most this often with its count.
    int repeatedFailureLogIntervalMs = 60000;
    // Characters of data one event (and bytes one line) may hold; past it the connection is dropped
    // with the reason logged, and made again after the pause.
    qsizetype maxEventData = 1024 * 1024;
    const Clock* clock = nullptr;  // null: the system clock
};

// One connection loop per watchFrames call, each connection through a new HTTP client that is
// dropped, connections and all, when the connection ends. Runs on the UI thread.
class BralixInferenceStreamServiceImpl final : public BralixInferenceStreamService {
public:
    using ClientFactory = std::function<std::unique_ptr<HttpClient>()>;

    explicit BralixInferenceStreamServiceImpl(ClientFactory clientFactory,
                                              BralixInferenceStreamOptions options = {});
    // Ends every loop; their consumers see the streams close.
    ~BralixInferenceStreamServiceImpl() override;

    EventStream<std::optional<BralixInferenceFrame>> watchFrames(QString address) override;

private:
    ClientFactory clientFactory_;
    BralixInferenceStreamOptions options_;
    std::unique_ptr<QObject> loops_;  // parent of the running loops
};

// The application's service: a new default HTTP client per connection.
std::unique_ptr<BralixInferenceStreamService> createBralixInferenceStreamService();

}  // namespace zv
