#include "features/branding/data/services/logo_file_validator.h"

#include <cmath>
#include <list>
#include <sys/stat.h>

#include <QFile>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "core/utils/app_logger.h"
#include "core/utils/regular_file.h"

namespace zv {

namespace {

constexpr std::size_t kLogoPictureCacheSize = 8;

struct LogoFileKey {
    QString path;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const LogoFileKey&) const = default;
};

// stat follows links and never opens the file, so a FIFO cannot hold the caller here.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// What was opened, not what the path showed at some earlier look, names the file in the cache.
LogoFileKey keyOf(const RegularFile& file) {
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0) return LogoFileKey{file.path(), file.size(), 0};
    return LogoFileKey{file.path(), static_cast<qint64>(st.st_size),
                       static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Why these bytes are no SVG document, or none: the XML reader names the place of a fault, where
// the SVG renderer would only say "invalid".
std::optional<QString> xmlProblem(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    QString root;
    while (!xml.atEnd()) {
        xml.readNext();
        if (root.isEmpty() && xml.isStartElement()) root = xml.name().toString();
    }
    if (xml.hasError()) {
        return QStringLiteral("XML error at line %1, column %2: %3")
            .arg(xml.lineNumber())
            .arg(xml.columnNumber())
            .arg(xml.errorString());
    }
    if (root.isEmpty()) return QStringLiteral("it holds no element");
    if (root != QStringLiteral("svg")) return QStringLiteral("its top element is <%1>, not <svg>").arg(root);
    return std::nullopt;
}

struct LogoPictureCache {
    std::list<std::pair<LogoFileKey, LogoSvgPicture>> entries;  // newest first
    int parses = 0;
};

LogoPictureCache& logoPictureCache() {
    static LogoPictureCache cache;
    return cache;
}

// Every header draws the logo, and each preview keystroke again: the log hears of a path and what
// stands there once a run.
void noteRefusedLogo(const QString& path, const QString& problem) {
    static QSet<QString> noted;
    if (noted.contains(path + QLatin1Char('\n') + problem)) return;
    noted.insert(path + QLatin1Char('\n') + problem);
    devLogWarning(QStringLiteral("The logo file is not shown: ") + problem,
                  QStringLiteral("LogoFileValidator"), LogData{{QStringLiteral("path"), path}});
}

// "a named pipe (FIFO)" in the placeholder's style: each word capitalised but the article, "a Named
// Pipe (FIFO)".
QString titleWords(const QString& words) {
    QStringList parts = words.split(QLatin1Char(' '));
    for (QString& part : parts) {
        if (part == QStringLiteral("a")) continue;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (i == 0 || part[i - 1] == QLatin1Char('-')) part[i] = part[i].toUpper();
        }
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

bool LogoFileValidator::exists(const QString& path) const { return isRegularFile(path); }

LogoFileCheck LogoFileValidator::check(const QString& path) const { return picture(path).check; }

std::optional<QString> LogoFileValidator::problem(const QString& path) const {
    const LogoSvgPicture found = picture(path);
    if (found.check == LogoFileCheck::ok) return std::nullopt;
    return logoFileProblemMessage(found);
}

LogoSvgPicture LogoFileValidator::picture(const QString& path) {
    if (path.isEmpty()) return {};
    // Opened without waiting and only as a regular file, also when it was checked when picked: it may
    // have been swapped for a FIFO or a folder since.
    RegularFile file = RegularFile::openForReading(path);
    if (file.isMissing()) return {};
    if (file.isRefused()) {
        noteRefusedLogo(path, file.problem());
        return {LogoFileCheck::notRegular, file.problem(), 0, nullptr, file.refusedKind()};
    }
    if (!file.isOpen()) return {LogoFileCheck::unreadable, file.problem(), 0, nullptr};
    const LogoFileKey key = keyOf(file);
    if (key.size > kMaxBytes) return {LogoFileCheck::tooLarge, {}, key.size, nullptr};
    auto& cache = logoPictureCache();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
        if (it->first == key) {
            cache.entries.splice(cache.entries.begin(), cache.entries, it);
            return cache.entries.front().second;
        }
    }
    const std::optional<QByteArray> bytes = file.readAll(kMaxBytes);
    LogoSvgPicture picture;
    if (file.isTooLarge()) {
        // Grown past the limit since it was opened: as far as it was seen.
        picture = {LogoFileCheck::tooLarge, {}, kMaxBytes + 1, nullptr};
    } else if (!bytes) {
        // A failed read is tried again next time.
        return {LogoFileCheck::unreadable, file.problem(), 0, nullptr};
    } else {
        ++cache.parses;
        picture = parse(*bytes);
    }
    cache.entries.emplace_front(key, picture);
    if (cache.entries.size() > kLogoPictureCacheSize) cache.entries.pop_back();
    return picture;
}

LogoSvgPicture LogoFileValidator::parse(const QByteArray& bytes) {
    LogoSvgPicture out;
    out.bytes = bytes.size();
    if (bytes.size() > kMaxBytes) {
        out.check = LogoFileCheck::tooLarge;
        return out;
    }
    out.check = LogoFileCheck::notSvg;
    if (bytes.trimmed().isEmpty()) {
        out.problem = QStringLiteral("the file is empty");
        return out;
    }
    // A compressed picture (.svgz content) is the renderer's alone to read.
    if (!bytes.startsWith("\x1f\x8b")) {
        if (auto problem = xmlProblem(bytes)) {
            out.problem = *problem;
            return out;
        }
    }
    auto renderer = std::make_shared<QSvgRenderer>(bytes);
    if (!renderer->isValid()) {
        out.problem = QStringLiteral("its <svg> content could not be drawn");
        return out;
    }
    out.check = LogoFileCheck::ok;
    out.renderer = std::move(renderer);
    return out;
}

int LogoFileValidator::parseCount() { return logoPictureCache().parses; }

QString logoFileProblemMessage(const LogoSvgPicture& picture) {
    switch (picture.check) {
        case LogoFileCheck::ok:
            return {};
        case LogoFileCheck::missing:
            return QStringLiteral("SVG file does not exist.");
        case LogoFileCheck::tooLarge: {
            // To a tenth of a MiB, but never "1.0" for a file over the limit.
            const double mib = double(picture.bytes) / double(LogoFileValidator::kMaxBytes);
            double shown = std::round(mib * 10.0) / 10.0;
            if (shown <= 1.0) shown = std::ceil(mib * 10.0) / 10.0;
            return QStringLiteral("SVG file is too large (%1 MiB): a logo file may be at most 1 MiB.")
                .arg(QString::number(shown, 'f', 1));
        }
        case LogoFileCheck::notSvg:
        case LogoFileCheck::unreadable:
        case LogoFileCheck::notRegular: {
            QString why =
                picture.problem.isEmpty() ? QStringLiteral("it is not an SVG picture") : picture.problem;
            if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
            return QStringLiteral("SVG file cannot be read: ") + why;
        }
    }
    return {};
}

QString logoFilePlaceholderText(const LogoSvgPicture& picture) {
    switch (picture.check) {
        case LogoFileCheck::missing:
            return QStringLiteral("SVG Not Found");
        case LogoFileCheck::tooLarge:
            return QStringLiteral("SVG Over 1 MiB");
        case LogoFileCheck::notSvg:
        case LogoFileCheck::unreadable:
            return QStringLiteral("SVG Unreadable");
        case LogoFileCheck::notRegular:
            return QStringLiteral("SVG Is ") + titleWords(picture.kind);
        case LogoFileCheck::ok:
            break;
    }
    return QStringLiteral("SVG Load Error");
}

}  // namespace zv
