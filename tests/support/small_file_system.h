#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zv::test {

// A file system of `bytes` (a tmpfs) on a temporary folder: writes past its size fail with ENOSPC
// ("No space left on device"), as on a full disk. It is mounted in a mount namespace of the
// calling thread's own, so the machine never sees it and it goes away with the process; threads and
// programs started by the calling thread afterwards see it too, the recorder's thread and ffprobe
// among them. Needs the right to mount (root); otherwise mounted() is false and why() says so.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes) {
        if (!folder_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        if (!ownMountNamespace()) {
            why_ = QStringLiteral("cannot have a mount namespace of its own: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            why_ = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

    // Fills what is left with one file, so that the next write finds no room at all.
    bool fill() const {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray block(4096, '\0');
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    // Once per thread: the mounts made afterwards stay in it, and none reaches the machine's own.
    static bool ownMountNamespace() {
        thread_local bool own = false;
        if (own) return true;
        if (::unshare(CLONE_NEWNS) != 0) return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        own = true;
        return true;
    }

    QTemporaryDir folder_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace zv::test
