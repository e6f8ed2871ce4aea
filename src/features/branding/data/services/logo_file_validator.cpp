#include "features/branding/data/services/logo_file_validator.h"

#include <cmath>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace zv {

namespace {

constexpr std::size_t kLogoPictureCacheSize = 8;

struct LogoFileKey {
    QString path;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const LogoFileKey&) const = default;
};

struct LogoFileRead {
    LogoFileCheck check = LogoFileCheck::missing;
    QByteArray bytes;
    qint64 size = 0;
};

// stat follows links and never opens the file, so a FIFO cannot hold the caller here.
std::optional<LogoFileKey> regularFileKey(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return LogoFileKey{path, static_cast<qint64>(st.st_size),
                       static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Opened without blocking and checked again on the open descriptor: the path may have been
// replaced by a FIFO since it was looked at.
LogoFileRead readLogoFile(const QString& path) {
    LogoFileRead out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return out;
    }
    if (st.st_size > LogoFileValidator::kMaxBytes) {
        ::close(fd);
        out.check = LogoFileCheck::tooLarge;
        out.size = st.st_size;
        return out;
    }
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, n);
        if (bytes.size() > LogoFileValidator::kMaxBytes) {
            ::close(fd);
            out.check = LogoFileCheck::tooLarge;
            out.size = bytes.size();
            return out;
        }
    }
    ::close(fd);
    out.check = LogoFileCheck::ok;
    out.bytes = std::move(bytes);
    return out;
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

}  // namespace

bool LogoFileValidator::exists(const QString& path) const { return regularFileKey(path).has_value(); }

LogoFileCheck LogoFileValidator::check(const QString& path) const { return picture(path).check; }

std::optional<QString> LogoFileValidator::problem(const QString& path) const {
    const LogoSvgPicture found = picture(path);
    if (found.check == LogoFileCheck::ok) return std::nullopt;
    return logoFileProblemMessage(found);
}

LogoSvgPicture LogoFileValidator::picture(const QString& path) {
    const auto key = regularFileKey(path);
    if (!key) return {};
    if (key->size > kMaxBytes) return {LogoFileCheck::tooLarge, {}, key->size, nullptr};
    auto& cache = logoPictureCache();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
        if (it->first == *key) {
            cache.entries.splice(cache.entries.begin(), cache.entries, it);
            return cache.entries.front().second;
        }
    }
    LogoFileRead read = readLogoFile(path);
    LogoSvgPicture picture{read.check, {}, read.size, nullptr};
    if (read.check == LogoFileCheck::ok) {
        ++cache.parses;
        picture = parse(read.bytes);
    }
    // A file that could not be read is looked at again next time; a parsed one is kept.
    if (read.check != LogoFileCheck::missing) {
        cache.entries.emplace_front(*key, picture);
        if (cache.entries.size() > kLogoPictureCacheSize) cache.entries.pop_back();
    }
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
        case LogoFileCheck::notSvg: {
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
            return QStringLiteral("SVG Unreadable");
        case LogoFileCheck::ok:
            break;
    }
    return QStringLiteral("SVG Load Error");
}

}  // namespace zv
