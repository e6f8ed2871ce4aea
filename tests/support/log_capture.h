#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/utils/app_logger.h"

namespace zv::test {

// The keys of a log entry's data, in their order.
inline QStringList dataKeys(const std::optional<LogData>& data) {
    QStringList keys;
    if (data) {
        for (const auto& [k, v] : *data) keys.append(k);
    }
    return keys;
}

// The value logged under key; an invalid QVariant when there is none.
inline QVariant dataValue(const LogData& data, const QString& key) {
    for (const auto& [k, v] : data) {
        if (k == key) return v;
    }
    return {};
}

inline QVariant dataValue(const std::optional<LogData>& data, const QString& key) {
    return data ? dataValue(*data, key) : QVariant();
}

// Collects what the application logs while it lives. Stream workers log from their own threads,
// so every lookup hands out a copy taken under the lock.
class LogCapture {
public:
    struct Entry {
        QString message;
        QString tag;
        LogLevel level;
        std::optional<QString> error;
        std::optional<LogData> data;

        // Tells a missing key apart from a key logged with an empty value.
        std::optional<QVariant> value(const QString& key) const {
            if (data) {
                for (const auto& [k, v] : *data) {
                    if (k == key) return v;
                }
            }
            return std::nullopt;
        }
    };

    LogCapture() {
        AppLogger::instance().setDeveloperLog([this](const LogEntry& e) {
            std::lock_guard lock(mutex_);
            entries_.push_back({e.message(), e.tag(), e.level(), e.error(), e.data()});
        });
    }
    ~LogCapture() { AppLogger::instance().setDeveloperLog({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    std::vector<Entry> withMessage(const QString& message) const {
        return select([&](const Entry& e) { return e.message == message; });
    }
    std::vector<Entry> withPrefix(const QString& prefix) const {
        return select([&](const Entry& e) { return e.message.startsWith(prefix); });
    }
    std::vector<Entry> withTag(const QString& tag) const {
        return select([&](const Entry& e) { return e.tag == tag; });
    }

    // The first entry with this message.
    std::optional<Entry> find(const QString& message) const {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.message == message) return e;
        }
        return std::nullopt;
    }

private:
    template <class Pred>
    std::vector<Entry> select(Pred pred) const {
        std::lock_guard lock(mutex_);
        std::vector<Entry> out;
        for (const Entry& e : entries_) {
            if (pred(e)) out.push_back(e);
        }
        return out;
    }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace zv::test
