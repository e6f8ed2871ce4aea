#include "features/branding/data/services/logo_file_validator.h"

#include <fcntl.h>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSvgRenderer>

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
            return out;
        }
    }
    ::close(fd);
    out.check = LogoFileCheck::ok;
    out.bytes = std::move(bytes);
    return out;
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

LogoSvgPicture LogoFileValidator::picture(const QString& path) {
    const auto key = regularFileKey(path);
    if (!key) return {};
    if (key->size > kMaxBytes) return {LogoFileCheck::tooLarge, nullptr};
    auto& cache = logoPictureCache();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
        if (it->first == *key) {
            cache.entries.splice(cache.entries.begin(), cache.entries, it);
            return cache.entries.front().second;
        }
    }
    LogoFileRead read = readLogoFile(path);
    LogoSvgPicture picture{read.check, nullptr};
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
    if (bytes.size() > kMaxBytes) return {LogoFileCheck::tooLarge, nullptr};
    auto renderer = std::make_shared<QSvgRenderer>(bytes);
    if (!renderer->isValid() || renderer->defaultSize().isEmpty()) return {LogoFileCheck::notSvg, nullptr};
    return {LogoFileCheck::ok, std::move(renderer)};
}

int LogoFileValidator::parseCount() { return logoPictureCache().parses; }

}  // namespace zv
