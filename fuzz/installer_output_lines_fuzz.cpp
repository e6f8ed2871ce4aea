// A driver installer's output stream as the installing dialog reads it: any bytes, cut into reads
// at any points (the first input byte seeds where), split into lines. Whatever the cuts, the lines
// must be the same as from one read of the whole, none may hold a line feed or carriage return,
// and they must be the text's lines (LF, CRLF and CR each end one; a last unended line counts).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "features/camera_driver/domain/services/installer_output_lines.h"
#include "fuzz_support.h"

namespace {

QStringList linesOf(const QByteArray& bytes, uint8_t seed) {
    QStringList lines;
    zv::InstallerOutputLines splitter([&lines](const QString& line) { lines << line; });
    if (seed == 0) {
        splitter.feed(bytes);
    } else {
        // Reads of 1 to 16 bytes, sizes from a small generator seeded by the input.
        uint32_t state = seed;
        qsizetype at = 0;
        while (at < bytes.size()) {
            state = state * 1103515245u + 12345u;
            const qsizetype n = std::min<qsizetype>(1 + (state >> 16) % 16, bytes.size() - at);
            splitter.feed(bytes.mid(at, n));
            at += n;
        }
    }
    splitter.finish();
    return lines;
}

// The lines of the whole text, from its one-piece decoding.
QStringList expectedLines(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) lines << current;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t seed = zvfuzz::takeByte(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList whole = linesOf(bytes, 0);
    const QStringList cut = linesOf(bytes, seed);
    if (whole != cut) __builtin_trap();
    for (const QString& line : whole) {
        if (line.contains(u'\n') || line.contains(u'\r')) __builtin_trap();
    }
    if (whole != expectedLines(bytes)) __builtin_trap();
    return 0;
}
