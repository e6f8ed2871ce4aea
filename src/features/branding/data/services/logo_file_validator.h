#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

class QSvgRenderer;

namespace zv {

// What a logo file turned out to be. notRegular: something else is at its path (a FIFO, a folder, a
// link that leads round in a loop); unreadable: it could not be opened or read.
enum class LogoFileCheck { ok, missing, tooLarge, notSvg, unreadable, notRegular };

// One parsed logo picture, shared by every header and preview that shows that file as it is now.
struct LogoSvgPicture {
    LogoFileCheck check = LogoFileCheck::missing;
    // notSvg: why, in a user's words ("XML error at line 3, column 7: ..."); notRegular: what it is
    // ("it is a named pipe (FIFO), not a regular file"); unreadable: the system's reason ("Permission
    // denied"); tooLarge: empty.
    QString problem;
    // tooLarge: the file's size in bytes as far as it was seen (at least kMaxBytes + 1).
    qint64 bytes = 0;
    // Set when check is ok. Shared: the cache and every view drawing it hold it, and a view may
    // still draw it after the cache has moved on to a newer version of the file.
    std::shared_ptr<QSvgRenderer> renderer;
    // notRegular: what is there, in the words of fileKindText ("a named pipe (FIFO)").
    QString kind;
};

// Checks a user's logo file: a regular file (a link to one is fine) of at most kMaxBytes that
// parses as SVG. It is opened as every file of the application is (RegularFile): never waiting, and
// anything but a regular file is refused naming its kind, with one log warning per path and kind in
// a run.
class LogoFileValidator {
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Whether a regular file is there.
    bool exists(const QString& path) const;
    LogoFileCheck check(const QString& path) const;
    // Why the file cannot be the logo (logoFileProblemMessage), or none when it can.
    std::optional<QString> problem(const QString& path) const;

    // The picture of the file, parsed once per path, size and modification time for the run.
    static LogoSvgPicture picture(const QString& path);
    // The bytes of a logo file as read: ok with a renderer when they are at most kMaxBytes and parse
    // as SVG, else tooLarge, or notSvg with the reason.
    static LogoSvgPicture parse(const QByteArray& bytes);
    // How many times a logo file was parsed in this run.
    static int parseCount();
};

// What the Customize Logo dialog says about a file that cannot be the logo, naming its own cause
// (the 1 MiB limit for a file over it); empty for a usable one.
QString logoFileProblemMessage(const LogoSvgPicture& picture);
// The few words a logo shows in place of a file it cannot draw: "SVG Not Found", "SVG Over 1 MiB",
// "SVG Unreadable", or what stands there instead ("SVG Is a Named Pipe (FIFO)").
QString logoFilePlaceholderText(const LogoSvgPicture& picture);

}  // namespace zv
