#pragma once

#include <limits>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/utils/regular_file.h"

namespace zv {

class CancelToken;

// What hashing a file came to: the digest as lower-case hex, or why there is none.
struct FileDigest {
    std::optional<QString> hex;
    QString problem;
};

// The SHA-256 of the rest of an open file, read on a thread of the global pool: the caller's thread
// (the window's) goes on while an image of hundreds of MiB is read. The file is the worker's from
// here on. At most maxBytes are read (a file that grows past them has no digest). A caller that
// stops waiting cancels cancel: its wait ends at once with no digest ("the reading was stopped"),
// and the worker stops reading at its next piece. (A task merely dropped does not end its coroutine:
// QCoro lets a suspended one run on to its end.)
QCoro::Task<FileDigest> sha256HexOffThread(RegularFile file,
                                           qint64 maxBytes = std::numeric_limits<qint64>::max(),
                                           std::shared_ptr<const CancelToken> cancel = nullptr);

}  // namespace zv
