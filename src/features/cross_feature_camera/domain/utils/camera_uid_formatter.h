#pragma once

#include <optional>

#include <QString>

namespace zv {

// The short form of a camera UID (a sensor fuse identifier).
struct CameraUidFormatter {
    static constexpr int kSuffixLength = 16;

    // The last 16 characters of the trimmed UID; a shorter one whole.
    static QString suffix(const QString& uid) {
        const QString trimmed = uid.trimmed();
        return trimmed.size() > kSuffixLength ? trimmed.right(kSuffixLength) : trimmed;
    }
    // suffix(), or none when that is empty.
    static std::optional<QString> suffixOrNull(const QString& uid) {
        QString s = suffix(uid);
        if (s.isEmpty()) return std::nullopt;
        return s;
    }
};

}  // namespace zv
