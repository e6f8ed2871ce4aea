#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// How much outside JSON (network answers, packets, event data, user files) may hold.
struct JsonReadLimits {
    static constexpr qsizetype kDefaultMaxBytes = 4 * 1024 * 1024;
    static constexpr int kDefaultMaxDepth = 64;

    qsizetype maxBytes = kDefaultMaxBytes;
    int maxDepth = kDefaultMaxDepth;  // the outermost array or object is level 1
};

// The one decoder of outside JSON. It never recurses (nor does the tree it builds when it is
// destroyed), so no input can exhaust the stack; a text past a limit is refused before a deep or
// large tree exists. Throws FormatException: "<what> larger than N bytes", "<what> nested too deeply:
// more than N levels", or the parser's own text for malformed JSON.
nlohmann::ordered_json readBoundedJson(QByteArrayView text, JsonReadLimits limits = {},
                                       const QString& what = QStringLiteral("answer"));

// True when arrays and objects nest deeper than limit anywhere in the text (strings skipped). A
// linear scan that decodes nothing; malformed text is not detected.
bool jsonNestingExceeds(QByteArrayView text, int limit);

}  // namespace zv
