/*
 * Turns timer ticks from a background thread into scan callbacks on the service's own thread. Each
 * start() builds a new thread and ticker, whose text messages come back through a queued
 * connection to handleMessage(), which calls the callback. The running flag and a generation
 * number decide whether a message still counts, because queued ones can arrive after stop().
 */
#include "features/recondition_tool/presentation/providers/auto_scan_service.h"

#include <QThread>
#include <QTimer>

#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kAutoScanTag = QStringLiteral("AutoScanService");
constexpr int kThreadStopLimitMs = 2000;
}  // namespace

void AutoScanTicker::begin() {
    emit message(QStringLiteral("ready"));
    // Created here and not in the constructor, because begin() runs on the worker thread and a
    // QTimer must be started from the thread it lives in.
    auto* timer = new QTimer(this);
    timer->setInterval(intervalMs_);
    connect(timer, &QTimer::timeout, this, [this] { emit message(QStringLiteral("scan")); });
    timer->start();
}

AutoScanService::AutoScanService(std::function<void()> scan, int intervalMs, QObject* parent)
    : QObject(parent), scan_(std::move(scan)), intervalMs_(intervalMs) {}

AutoScanService::~AutoScanService() { stop(); }

void AutoScanService::start() {
    if (running_) {
        devLog(QStringLiteral("Auto-scan already running"), kAutoScanTag);
        return;
    }
    devLogInfo(QStringLiteral("Starting auto-scan service"), kAutoScanTag);
    running_ = true;
    // Has no parent, since stop() may have to let the thread outlive this service.
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("ReconditionAutoScan"));
    auto* ticker = new AutoScanTicker(intervalMs_);
    ticker->moveToThread(thread_);
    connect(thread_, &QThread::started, ticker, &AutoScanTicker::begin);
    // The ticker (and its timer) goes with its thread's last events.
    connect(thread_, &QThread::finished, ticker, &QObject::deleteLater);
    // A tick queued by an earlier, stopped ticker must not scan for this run.
    const quint64 generation = ++generation_;
    // Example: run 1 leaves a "scan" queued, then stop() and start() raise the generation to 2.
    // The old lambda still holds 1, so its text is blanked and handleMessage() drops it.
    connect(
        ticker, &AutoScanTicker::message, this,
        [this, generation](const QString& text) {
            handleMessage(generation == generation_ ? text : QString());
        },
        Qt::QueuedConnection);
    thread_->start();
}

void AutoScanService::stop() {
    if (!running_) return;
    running_ = false;
    devLogInfo(QStringLiteral("Stopping auto-scan service"), kAutoScanTag);
    QThread* thread = std::exchange(thread_, nullptr);
    thread->quit();
    // A QThread must not be deleted while running, so it is deleted here only once the wait
    // confirms its end.
    if (thread->wait(kThreadStopLimitMs)) {
        delete thread;
    } else {
        // Never block the UI for a stuck ticker; it goes when it ends.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

void AutoScanService::handleMessage(const QString& text) {
    if (text == QLatin1String("ready")) {
        devLog(QStringLiteral("Auto-scan worker handshake complete"), kAutoScanTag);
        return;
    }
    if (!running_ || text.isEmpty()) {
        devLog(QStringLiteral("Ignoring auto-scan message after stop: ") + text, kAutoScanTag);
        return;
    }
    if (text == QLatin1String("scan") && scan_) scan_();
}

}  // namespace zv
