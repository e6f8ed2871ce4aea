#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QThread;

namespace zv {

// Lives in the background thread and does nothing but tick.
class AutoScanTicker : public QObject {
    Q_OBJECT
public:
    explicit AutoScanTicker(int intervalMs) : intervalMs_(intervalMs) {}
    void begin();

signals:
    // "ready" once the ticker runs, then "scan" at every tick.
    void message(const QString& text);

private:
    int intervalMs_;
};

// Asks for a device scan every 3 s (the first 3 s after the start) from a background thread of its
// own; the scan itself runs on the UI thread.
class AutoScanService : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 3000;
    explicit AutoScanService(std::function<void()> scan, int intervalMs = kIntervalMs,
                             QObject* parent = nullptr);
    ~AutoScanService() override;

    void start();
    void stop();
    bool isRunning() const { return running_; }

private:
    void handleMessage(const QString& text);

    std::function<void()> scan_;
    int intervalMs_;
    bool running_ = false;
    quint64 generation_ = 0;
    QThread* thread_ = nullptr;
};

}  // namespace zv
