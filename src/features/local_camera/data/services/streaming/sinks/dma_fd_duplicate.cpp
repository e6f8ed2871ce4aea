/*
 * Duplicates a descriptor with close-on-exec set, or throws with the system's reason.
 */
#include "features/local_camera/data/services/streaming/sinks/dma_fd_duplicate.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>

#include "core/errors/app_errors.h"

namespace zv {

int duplicateDmaFd(std::int64_t fd) {
    // Stands for values outside the int range, such as -1 or 2147483648, which are rejected
    // without calling fcntl.
    int error = EBADF;
    if (fd >= 0 && fd <= INT32_MAX) {
        const int copy = ::fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) return copy;
        error = errno;
    }
    throw StateError(QStringLiteral("Cannot duplicate DMA descriptor %1: %2")
                         .arg(fd)
                         .arg(QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace zv
