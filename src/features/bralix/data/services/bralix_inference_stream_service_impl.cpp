#include "features/bralix/data/services/bralix_inference_stream_service_impl.h"

#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/services/bralix_inference_sse_parser.h"
#include "features/bralix/data/services/bralix_sse_line_splitter.h"

namespace zv {

namespace {

const QString kInferenceStreamTag = QStringLiteral("BralixInferenceStreamService");

using FrameValue = std::optional<BralixInferenceFrame>;

// Keeps a failure that repeats on every reconnect from flooding the log: the first one is logged,
// then one entry per interval with the number of repeats since the last entry.
class RepeatedFailureLog {
public:
    RepeatedFailureLog(const Clock& clock, int intervalMs) : clock_(clock), intervalMs_(intervalMs) {}

    void report(const QString& message, const std::optional<QString>& error, LogData data) {
        const QString key = message + QLatin1Char('\n') + error.value_or(QString());
        const qint64 now = clock_.elapsedMs();
        if (key != lastKey_) {
            lastKey_ = key;
            repeats_ = 0;
            loggedAtMs_ = now;
            devLogError(message, kInferenceStreamTag, error, std::nullopt, std::move(data));
            return;
        }
        ++repeats_;
        if (now - loggedAtMs_ < intervalMs_) return;
        data.emplace_back(QStringLiteral("repeats"), repeats_);
        devLogError(message, kInferenceStreamTag, error, std::nullopt, std::move(data));
        repeats_ = 0;
        loggedAtMs_ = now;
    }

    // A connection was answered: the next failure is news again.
    void reset() {
        lastKey_.clear();
        repeats_ = 0;
    }

private:
    const Clock& clock_;
    int intervalMs_;
    QString lastKey_;
    qint64 repeats_ = 0;
    qint64 loggedAtMs_ = 0;
};

class InferenceConnectionLoop : public QObject {
public:
    InferenceConnectionLoop(BralixInferenceStreamServiceImpl::ClientFactory factory,
                            const BralixInferenceStreamOptions& options, QString address,
                            EventStream<FrameValue> stream, QObject* parent)
        : QObject(parent),
          factory_(std::move(factory)),
          options_(options),
          address_(std::move(address)),
          shownAddress_(QUrl(address_).toString(QUrl::RemoveUserInfo)),
          stream_(std::move(stream)),
          failures_(options.clock ? *options.clock : SystemClock::instance(),
                    options.repeatedFailureLogIntervalMs),
          splitter_(options.maxEventData),
          parser_(options.maxEventData) {
        reconnect_.setSingleShot(true);
        reconnect_.setTimerType(Qt::PreciseTimer);
        connect(&reconnect_, &QTimer::timeout, this, [this] { openConnection(); });
    }

    ~InferenceConnectionLoop() override {
        dropConnection(false);
        // Owner gone: the consumer's stream ends rather than waiting for ever.
        if (!stream_.isCancelled() && QCoreApplication::instance()) stream_.close();
    }

    void start() {
        QPointer<InferenceConnectionLoop> self(this);
        stream_.setOnCancel([self] {
            if (!self) return;
            self->stopped_ = true;
            self->reconnect_.stop();
            self->dropConnection(true);
            self->deleteLater();
        });
        stream_.add(std::nullopt);
        openConnection();
    }

private:
    void openConnection() {
        if (stopped_) return;
        client_ = factory_();
        status_ = 0;
        splitter_ = BralixSseLineSplitter(options_.maxEventData);
        parser_ = BralixInferenceSseParser(options_.maxEventData);
        HttpStreamHandlers handlers;
        handlers.status = [this](int status) { onStatus(status); };
        handlers.body = [this](const QByteArray& bytes) { onBody(bytes); };
        handlers.ended = [this](const std::optional<HttpException>& failure) { onEnded(failure); };
        HttpRequestOptions options;
        options.headers = {{"accept", "text/event-stream"}, {"cache-control", "no-cache"}};
        // The answer's header under the client's bounds; the body is read as it arrives (the client
        // holds little of it unread) and bounded per line and event by the splitter and parser.
        connection_ = client_->openStream(QUrl(address_), std::move(handlers), options);
    }

    // A status other than 200 is logged once; its body is read to its end, unused.
    void onStatus(int status) {
        status_ = status;
        if (status_ == 200) {
            failures_.reset();
        } else {
            failures_.report(QStringLiteral("Inference SSE returned HTTP %1").arg(status_), std::nullopt,
                             LogData{{QStringLiteral("uri"), shownAddress_}});
        }
    }

    void onBody(const QByteArray& chunk) {
        if (status_ != 200) return;  // read to its end, unused
        try {
            feed(chunk);
        } catch (const std::exception& e) {
            failConnection(e);
        }
    }

    void onEnded(const std::optional<HttpException>& failure) {
        if (status_ == 0) {
            endConnection(failure ? failure->toText() : QStringLiteral("The answer ended without a status"));
            return;
        }
        if (status_ != 200) {
            endConnection();
            return;
        }
        try {
            if (failure) throw *failure;
            if (const std::optional<QByteArray> rest = splitter_.takeRest()) {
                const QString line = decodeSseLine(*rest);
                if (FrameValue frame = parser_.addLine(line); frame && !emitValue(std::move(frame))) return;
            }
        } catch (const std::exception& e) {
            failConnection(e);
            return;
        }
        FrameValue last;
        try {
            last = parser_.flush();
        } catch (const std::exception& e) {
            devLogError(QStringLiteral("Failed to parse trailing inference SSE payload"), kInferenceStreamTag,
                        errorText(e));
        }
        if (last && !emitValue(std::move(last))) return;
        endConnection();
    }

    // Throws on malformed UTF-8, which fails the connection.
    void feed(const QByteArray& chunk) {
        splitter_.feed(
            chunk,
            [this](const QByteArray& bytes) {
                if (stopped_) return;
                const QString line = decodeSseLine(bytes);
                if (FrameValue frame = parser_.addLine(line)) emitValue(std::move(frame));
            },
            [this] {
                throw FormatException(
                    QStringLiteral("Inference SSE line longer than %1 bytes").arg(options_.maxEventData));
            });
    }

    void failConnection(const std::exception& e) { endConnection(errorText(e)); }

    // Logs a failure (when one is given), drops the client, tells the consumer there is no inference
    // data now and connects again after the pause.
    void endConnection(const std::optional<QString>& failure = std::nullopt) {
        if (failure) {
            failures_.report(QStringLiteral("Inference SSE connection failed"), failure,
                             LogData{{QStringLiteral("uri"), shownAddress_}});
        }
        dropConnection(true);
        if (!emitValue(std::nullopt)) return;
        reconnect_.start(options_.reconnectDelayMs);
    }

    // false once the consumer has stopped listening.
    bool emitValue(FrameValue value) {
        if (stopped_ || stream_.isCancelled()) return false;
        stream_.add(std::move(value));
        return true;
    }

    // Closes the connection (deleting the stream does; a stream may be deleted from its own
    // handlers) and drops its client, from the event loop when asked to.
    void dropConnection(bool deferred) {
        connection_.reset();
        if (!client_) return;
        if (deferred) {
            // shared: the queued call holds the client until the event loop drops it
            std::shared_ptr<HttpClient> doomed(std::move(client_));
            QTimer::singleShot(0, QCoreApplication::instance(), [doomed] {});
        } else {
            client_.reset();
        }
    }

    BralixInferenceStreamServiceImpl::ClientFactory factory_;
    BralixInferenceStreamOptions options_;
    QString address_;
    QString shownAddress_;  // as log lines show it: without user information
    EventStream<FrameValue> stream_;
    RepeatedFailureLog failures_;
    BralixSseLineSplitter splitter_;
    BralixInferenceSseParser parser_;
    std::unique_ptr<HttpClient> client_;
    std::unique_ptr<HttpStream> connection_;  // made by client_
    int status_ = 0;
    bool stopped_ = false;
    QTimer reconnect_;
};

}  // namespace

BralixInferenceStreamServiceImpl::BralixInferenceStreamServiceImpl(ClientFactory clientFactory,
                                                                   BralixInferenceStreamOptions options)
    : clientFactory_(std::move(clientFactory)), options_(options), loops_(std::make_unique<QObject>()) {}

BralixInferenceStreamServiceImpl::~BralixInferenceStreamServiceImpl() = default;

EventStream<std::optional<BralixInferenceFrame>> BralixInferenceStreamServiceImpl::watchFrames(
    QString address) {
    EventStream<FrameValue> stream;
    auto* loop =
        new InferenceConnectionLoop(clientFactory_, options_, std::move(address), stream, loops_.get());
    loop->start();
    return stream;
}

std::unique_ptr<BralixInferenceStreamService> createBralixInferenceStreamService() {
    return std::make_unique<BralixInferenceStreamServiceImpl>([] { return std::make_unique<HttpClient>(); });
}

}  // namespace zv
