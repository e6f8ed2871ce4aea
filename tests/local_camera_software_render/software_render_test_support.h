#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include <QColor>
#include <QImage>

#include "core/utils/app_logger.h"

namespace zv::test {

// The documented full-range conversion, written out independently of the tables under test.
inline QColor referenceRgb(int y, int u, int v) {
    auto channel = [](double value) { return int(std::clamp<double>(std::round(value), 0.0, 255.0)); };
    return QColor(channel(y + 1.402 * (v - 128)), channel(y - 0.344136 * (u - 128) - 0.714136 * (v - 128)),
                  channel(y + 1.772 * (u - 128)), 255);
}

inline QColor pixelAt(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.pixel(x, y));
}

struct LoggedEntry {
    QString message;
    LogLevel level;
    QString tag;
    std::optional<QString> error;
    std::optional<LogData> data;

    std::optional<QVariant> value(const QString& name) const {
        if (!data) return std::nullopt;
        for (const auto& [k, v] : *data)
            if (k == name) return v;
        return std::nullopt;
    }
};

// Collects what the application logs while alive.
class LogCapture {
public:
    LogCapture() {
        AppLogger::instance().setDeveloperLog([this](const LogEntry& e) {
            std::lock_guard lock(mutex_);
            entries_.push_back({e.message(), e.level(), e.tag(), e.error(), e.data()});
        });
    }
    ~LogCapture() { AppLogger::instance().setDeveloperLog({}); }

    std::vector<LoggedEntry> withTag(const QString& tag) const {
        std::lock_guard lock(mutex_);
        std::vector<LoggedEntry> out;
        std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out),
                     [&](const LoggedEntry& e) { return e.tag == tag; });
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LoggedEntry> entries_;
};

}  // namespace zv::test
