#include "core/utils/file_digest.h"

#include <atomic>
#include <memory>
#include <utility>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

namespace zv {

QCoro::Task<FileDigest> sha256HexOffThread(RegularFile file, qint64 maxBytes) {
    struct Work {
        explicit Work(RegularFile f) : file(std::move(f)) {}
        RegularFile file;
        std::atomic<bool> stop{false};
        QPromise<FileDigest> promise;
    };
    // shared: the worker reads through it while this frame waits, and may outlive the frame.
    auto work = std::make_shared<Work>(std::move(file));
    QFuture<FileDigest> done = work->promise.future();
    work->promise.start();
    QThreadPool::globalInstance()->start([work, maxBytes] {
        FileDigest digest;
        digest.hex = work->file.sha256Hex(maxBytes, &work->stop);
        if (!digest.hex) digest.problem = work->file.problem();
        work->file.close();
        work->promise.addResult(std::move(digest));
        work->promise.finish();
    });
    // Whoever stops waiting (this frame destroyed while suspended) stops the reading too.
    struct StopOnLeave {
        std::atomic<bool>& stop;
        ~StopOnLeave() { stop = true; }
    } stopOnLeave{work->stop};
    FileDigest digest = co_await done;
    co_return digest;
}

}  // namespace zv
