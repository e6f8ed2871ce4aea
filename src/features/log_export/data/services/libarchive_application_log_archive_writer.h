#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "features/log_export/domain/services/application_log_archive_writer.h"

namespace zv {

// The archive as a standard ZIP: DEFLATE entries in list order, UTF-8 names, mode 0644, the
// request's time on every entry. Each file is read in pieces on a thread of its own (named
// "zv-log-export") and written through a QSaveFile, committed only when every file went in.
class LibarchiveApplicationLogArchiveWriter : public ApplicationLogArchiveWriter {
public:
    LibarchiveApplicationLogArchiveWriter();
    // Cancels a write in progress and joins its thread.
    ~LibarchiveApplicationLogArchiveWriter() override;

    QCoro::Task<void> write(ApplicationLogArchiveRequest request) override;
    void cancel() override;
    bool isRunning() const { return running_; }

    // The whole write on the calling thread; throws why it failed. Stops with a cancel failure once
    // cancelled is set.
    static void writeArchive(ApplicationLogArchiveRequest& request, const std::atomic<bool>& cancelled);

private:
    void joinThread();

    std::thread thread_;
    // shared with the worker, which may still read it while this writer is cancelled.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool running_ = false;
    // Resumed work checks it before touching this writer.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zv
