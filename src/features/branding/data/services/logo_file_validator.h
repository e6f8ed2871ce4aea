#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class QSvgRenderer;

namespace zv {

// What a logo file turned out to be.
enum class LogoFileCheck { ok, missing, tooLarge, notSvg };

// One parsed logo picture, shared by every header and preview that shows that file as it is now.
struct LogoSvgPicture {
    LogoFileCheck check = LogoFileCheck::missing;
    // Set when check is ok. Shared: the cache and every view drawing it hold it, and a view may
    // still draw it after the cache has moved on to a newer version of the file.
    std::shared_ptr<QSvgRenderer> renderer;
};

// Checks a user's logo file: a regular file (a link to one is fine) of at most kMaxBytes that
// parses as SVG. A FIFO or device is never opened for reading in a way that could block.
class LogoFileValidator {
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Whether a regular file is there.
    bool exists(const QString& path) const;
    LogoFileCheck check(const QString& path) const;

    // The picture of the file, parsed once per path, size and modification time for the run.
    static LogoSvgPicture picture(const QString& path);
    // The bytes of a logo file as read: ok with a renderer when they are at most kMaxBytes and parse
    // as SVG with a size to draw, else tooLarge or notSvg.
    static LogoSvgPicture parse(const QByteArray& bytes);
    // How many times a logo file was parsed in this run.
    static int parseCount();
};

}  // namespace zv
