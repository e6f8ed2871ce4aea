#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QString>

#include "features/log_export/domain/services/application_log_archive_writer.h"

namespace zv {

// The archive as a standard ZIP: DEFLATE entries in list order, UTF-8 names, mode 0644, the
// request's time on every entry. Each file is read in pieces on a thread of its own (named
// "zv-log-export") and written into a hidden temporary file beside the target, which takes the
// target's name only when every file went in and the whole archive reached the disk. Every write
// is checked as it happens, and a failure says the system's own reason ("No space left on
// device"); the temporary file is removed then.
class LibarchiveApplicationLogArchiveWriter : public ApplicationLogArchiveWriter {
public:
    // Creates the temporary file for a target: a descriptor open for writing and its path in *path,
    // or -1 with errno set. The default makes a hidden, unique file in the target's folder; tests
    // hand in a descriptor whose writes fail.
    using TemporaryFileOpener = std::function<int(const QString& target, QString* path)>;

    explicit LibarchiveApplicationLogArchiveWriter(TemporaryFileOpener openTemporary = {});
    // Cancels a write in progress and joins its thread.
    ~LibarchiveApplicationLogArchiveWriter() override;

    QCoro::Task<void> write(ApplicationLogArchiveRequest request) override;
    void cancel() override;
    bool isRunning() const { return running_; }

    // The whole write on the calling thread; throws why it failed. Stops with a cancel failure once
    // cancelled is set.
    static void writeArchive(ApplicationLogArchiveRequest& request, const std::atomic<bool>& cancelled,
                             const TemporaryFileOpener& openTemporary = {});

private:
    void joinThread();

    TemporaryFileOpener openTemporary_;
    std::thread thread_;
    // shared with the worker, which may still read it while this writer is cancelled.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool running_ = false;
    // Resumed work checks it before touching this writer.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zv
