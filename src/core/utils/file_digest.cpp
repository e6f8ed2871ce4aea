#include "core/utils/file_digest.h"

#include <atomic>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>

#include "core/async/async.h"
#include "core/async/cancel_token.h"

namespace zv {

namespace {

FileDigest stopped() { return {std::nullopt, QStringLiteral("the reading was stopped")}; }

}  // namespace

QCoro::Task<FileDigest> sha256HexOffThread(RegularFile file, qint64 maxBytes,
                                           std::shared_ptr<const CancelToken> cancel) {
    if (cancel && cancel->isCancelled()) co_return stopped();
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

    // The digest or the cancel, whichever comes first, wakes this frame once.
    struct Wait {
        detail::CompletionSignal signal;
        QFutureWatcher<FileDigest> watcher;
        bool woken = false;
        void wake() {
            if (woken) return;
            woken = true;
            emit signal.done();
        }
    };
    // shared: the connections below reach it until the frame resumes.
    auto wait = std::make_shared<Wait>();
    QObject::connect(&wait->watcher, &QFutureWatcherBase::finished, &wait->signal,
                     [raw = wait.get()] { raw->wake(); });
    if (cancel) {
        QObject::connect(cancel.get(), &CancelToken::cancelled, &wait->signal,
                         [raw = wait.get()] { raw->wake(); });
    }
    wait->watcher.setFuture(done);
    auto woken = qCoro(&wait->signal, &detail::CompletionSignal::done);
    co_await std::move(woken);
    if (cancel && cancel->isCancelled()) {
        // Nobody waits for the rest: the worker ends at its next piece.
        work->stop = true;
        co_return stopped();
    }
    FileDigest digest = done.result();
    co_return digest;
}

}  // namespace zv
