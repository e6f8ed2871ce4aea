/*
 * Takes a single snapshot from a running preview stream. captureNextFrame files a pending request
 * under the stream's key, asks for a regular frame and waits; onFrame takes the request, copies
 * the frame's bytes and hands both to completeFromFrame. That has the encoder write an image into
 * its download folder, finds the new file by comparing listings and copies it to the requested
 * path, with a text description beside it for raw images. Whoever takes a request out of pending_
 * must settle it or put it back, because the caller wakes only when its one-shot fires.
 */
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/regular_file.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_frame_access_controller.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// One snapshot request together with its outcome, shared by the waiting caller and the code that
// settles it. The first call of complete or fail counts and later ones are ignored, so the outcome
// cannot change after the caller has been woken.
struct MainPreviewSnapshotFrameSink::PendingSnapshot {
    explicit PendingSnapshot(SnapshotRequest r) : request(std::move(r)) {}

    void complete(SnapshotResult r) {
        if (done.isFired()) return;
        // Stored before firing, as the woken caller reads result and error straight away.
        result = std::move(r);
        done.fire();
    }
    void fail(std::exception_ptr e) {
        if (done.isFired()) return;
        error = std::move(e);
        done.fire();
    }

    SnapshotRequest request;
    LocalCameraOneShot done;
    std::optional<SnapshotResult> result;
    std::exception_ptr error;
};

namespace {

// Owns a file descriptor and closes it when the scope ends, so that an exception halfway through a
// copy leaves none open.
class SnapshotFileDescriptor {
public:
    explicit SnapshotFileDescriptor(int fd) : fd_(fd) {}
    ~SnapshotFileDescriptor() {
        // A negative value stands for a failed open or one already closed by close(); there is
        // nothing left to close then.
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners would close the same number twice, and the second close could hit a file opened
    // in between.
    SnapshotFileDescriptor(const SnapshotFileDescriptor&) = delete;
    SnapshotFileDescriptor& operator=(const SnapshotFileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so a failed close can be reported.
    bool close() {
        // The member is cleared before the close, even one that fails, so the destructor does not
        // close a number the system may have given out again.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Takes the errno as a value: callers save it first, since other calls made on the way may
// overwrite it.
QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes all of the bytes, through interruptions and short writes; answers 0 or the errno.
int writeAll(int fd, const char* data, size_t size) {
    // Goes on from where the last write stopped: of 100 bytes with 60 taken, the next round offers
    // the 40 from offset 60. With size 0 nothing is written and the answer is 0.
    for (size_t written = 0; written < size;) {
        const ssize_t put = ::write(fd, data + written, size - written);
        // An interrupted call wrote nothing, so the same range is offered again.
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        written += static_cast<size_t>(put);
    }
    return 0;
}

// Regular, visible files directly in the folder: the plug-in writes under a hidden name first.
QFileInfoList snapshotFolderFiles(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
}

// Absolute paths, the same form newestNewFile looks up, so that the two listings can be compared.
QSet<QString> snapshotFolderPaths(const QString& folder) {
    QSet<QString> paths;
    for (const QFileInfo& info : snapshotFolderFiles(folder)) paths.insert(info.absoluteFilePath());
    return paths;
}

// Answers the most recently changed file that was not in the earlier listing, or nothing if there
// is none. The comparison goes by path, so a file that was there before does not count as new even
// if its content changed.
std::optional<QString> newestNewFile(const QString& folder, const QSet<QString>& before) {
    if (!QFileInfo(folder).isDir()) return std::nullopt;
    QFileInfoList fresh;
    for (const QFileInfo& info : snapshotFolderFiles(folder)) {
        if (!before.contains(info.absoluteFilePath())) fresh << info;
    }
    if (fresh.isEmpty()) return std::nullopt;
    // Newest first; the stable sort keeps the listing's order for files with the same time, so the
    // choice does not vary between them.
    std::stable_sort(fresh.begin(), fresh.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    return QDir::cleanPath(fresh.first().absoluteFilePath());
}

}  // namespace

// The image enters the media folder by an exclusive create that follows no link: whatever
// appeared at the path since its name was chosen is never replaced or written through.
void MainPreviewSnapshotFrameSink::copyEncodedImage(const QString& from, const QString& to, qint64 maxBytes) {
    // The plug-in's file, opened the one way that never waits: a pipe or device in its place since it
    // was listed is refused by its kind, and a link is not followed.
    RegularFile in = RegularFile::openForReading(from, RegularFile::Links::refuse);
    // Gives every failure on the reading side the same opening, so that the user can tell it from
    // a failure to write the target.
    const auto unreadable = [](const QString& why) {
        return CaptureToolException(
            QStringLiteral("Snapshot failed because the encoded image could not be read: ") + why);
    };
    const QString tooLarge = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    if (!in.isOpen()) throw unreadable(in.problem());
    // Refused before the target is created, so there is nothing to clean up. The loop below checks
    // the bound again on the bytes it really reads.
    if (in.size() > maxBytes) throw unreadable(tooLarge);
    const QByteArray target = QFile::encodeName(to);
    SnapshotFileDescriptor out(
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        // Saved at once, because building the message may itself change errno.
        const int error = errno;
        if (error == EEXIST) {
            throw CaptureToolException(
                QStringLiteral("Snapshot failed because something already exists at ") + to +
                QStringLiteral("."));
        }
        throw CaptureToolException(QStringLiteral("Snapshot failed because ") + to +
                                   QStringLiteral(" could not be created: ") + systemErrorText(error));
    }
    // Ours, made by the exclusive create above: never left half-written.
    const auto giveUp = [&](const CaptureToolException& why) {
        // Closes, removes the target and throws, so it does not return: the loop below relies on
        // that and has no break after calling it. A failed close is not reported here, since the
        // first reason is the one that matters.
        out.close();
        ::unlink(target.constData());
        throw why;
    };
    const auto unwritable = [&](int error) {
        return CaptureToolException(QStringLiteral("Snapshot failed because ") + to +
                                    QStringLiteral(" could not be written: ") + systemErrorText(error));
    };
    // The file passes through in pieces of at most 65,536 bytes, so memory use does not grow with
    // the image.
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.descriptor(), buffer, sizeof buffer);
        // Zero bytes means the end of the file. An empty source ends here in the first round and
        // leaves an empty target.
        if (got == 0) break;
        if (got < 0) {
            // A signal arrived before anything was read; the same read is tried again.
            if (errno == EINTR) continue;
            giveUp(unreadable(systemErrorText(errno)));
        }
        // A file that grows while it is read is held to the same bound.
        copied += got;
        // Checked before the piece is written: with a bound of 100,000 bytes, a first read of
        // 65,536 passes, and a second of 40,000 makes 105,536 and gives up.
        if (copied > maxBytes) giveUp(unreadable(tooLarge));
        if (const int error = writeAll(out.get(), buffer, static_cast<size_t>(got)))
            giveUp(unwritable(error));
    }
    // Closed by hand because some write errors only show up at the close; the destructor would
    // drop them, and the source is deleted after this returns.
    if (!out.close()) {
        // Saved before the unlink, which can set errno itself.
        const int error = errno;
        ::unlink(target.constData());
        throw unwritable(error);
    }
}

namespace {

// Writes the whole text into a file that must not exist yet (no link followed). Nothing when it
// is written, else why not; a file this made is not left half-written.
std::optional<QString> writeNewTextFile(const QString& path, const QByteArray& text) {
    // The native form of the name is kept in a variable because both the create and the later
    // unlink need it.
    const QByteArray native = QFile::encodeName(path);
    SnapshotFileDescriptor out(
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        const int error = errno;
        // This return and the next leave the path untouched: nothing was created, so there is
        // nothing of ours to remove.
        if (error == EEXIST) return QStringLiteral("something already exists at ") + path;
        return systemErrorText(error);
    }
    int error = writeAll(out.get(), text.constData(), static_cast<size_t>(text.size()));
    // After a failed write the close is only tidying up and the write's error is kept; after a
    // good write, a failed close becomes the error.
    if (error != 0) {
        out.close();
    } else if (!out.close()) {
        error = errno;
    }
    if (error == 0) return std::nullopt;
    ::unlink(native.constData());  // ours: made by the exclusive create above
    return systemErrorText(error);
}

}  // namespace

// Only the last suffix is replaced: "/media/shot.1.raw" gives "/media/shot.1.txt". A bare file
// name gets "./" in front, since its path is ".".
QString MainPreviewSnapshotFrameSink::rawDescriptionPath(const QString& rawPath) {
    const QFileInfo info(rawPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
}

// Builds the text that lets a reader open the raw file: one key=value pair per line, with no line
// break after the last. It touches no file, so the data size is the caller's to supply.
QString MainPreviewSnapshotFrameSink::rawDescription(const QString& rawPath, int width, int height,
                                                     int pixelFormat, qint64 dataSize,
                                                     const QDateTime& taken) {
    // Empty when the number is no known format. The name then reads UNKNOWN, while the number
    // itself is still written in the format line.
    const auto format = znTryFromValue<ZnImageFormat>(pixelFormat);
    const QString formatName = format ? znName(*format).toUpper() : QStringLiteral("UNKNOWN");
    // MJPG is the exception because its bytes are already a complete compressed image; width,
    // height and row order are not needed to read it.
    const QString content = format == ZnImageFormat::mjpg
                                ? QStringLiteral(
                                      "JPEG image: the camera's MJPG frame as it arrived, which "
                                      "opens as a .jpg file")
                                : QStringLiteral("uncompressed ") + formatName +
                                      QStringLiteral(" frame, rows tightly packed, top row first");
    const QStringList lines{QStringLiteral("source=snapshot"),
                            QStringLiteral("file=") + QFileInfo(rawPath).fileName(),
                            QStringLiteral("format=") + QString::number(pixelFormat),
                            QStringLiteral("formatName=") + formatName,
                            QStringLiteral("width=") + QString::number(width),
                            QStringLiteral("height=") + QString::number(height),
                            QStringLiteral("dataSize=") + QString::number(dataSize),
                            QStringLiteral("content=") + content,
                            QStringLiteral("timestamp=") + taken.toString(Qt::ISODateWithMs)};
    return lines.join(QLatin1Char('\n'));
}

MainPreviewSnapshotFrameSink::MainPreviewSnapshotFrameSink(
    LocalCameraStreamFrameAccessController& frameAccess, const CaptureFrameEncoder& encoder,
    int newFileWaitMs)
    : frameAccess_(frameAccess), encoder_(encoder), newFileWaitMs_(newFileWaitMs) {}

MainPreviewSnapshotFrameSink::~MainPreviewSnapshotFrameSink() = default;

// Finds and removes in one step, so a request is in the hands of one taker at a time. Answers null
// when no snapshot is pending for the key.
std::shared_ptr<MainPreviewSnapshotFrameSink::PendingSnapshot> MainPreviewSnapshotFrameSink::takePending(
    const LocalCameraStreamKey& key) {
    const auto it = pending_.find(key);
    if (it == pending_.end()) return nullptr;
    auto pending = std::move(it->second);
    pending_.erase(it);
    return pending;
}

// Allows one pending snapshot per stream and returns when that one is settled. The outcome arrives
// through the shared PendingSnapshot, as a result or as an exception to rethrow.
QCoro::Task<SnapshotResult> MainPreviewSnapshotFrameSink::captureNextFrame(SnapshotRequest request,
                                                                           LocalCameraStreamKey key) {
    if (!running_.contains(key)) {
        throw CaptureToolStreamInactiveException(QStringLiteral("No local preview stream is active."));
    }
    if (pending_.contains(key)) {
        throw CaptureToolBusyException(
            QStringLiteral("A snapshot is already pending for this preview stream."));
    }
    // Held here too, so the wait outlives the sink's map entry.
    auto pending = std::make_shared<PendingSnapshot>(std::move(request));
    // Registered before the frame is asked for, so that a frame delivered very soon already finds
    // the request.
    pending_[key] = pending;
    try {
        frameAccess_.requestRegularFrame(key);
    } catch (...) {
        // Fails the request only if it is still listed. If onFrame, onStop or onError took it
        // during the call, that taker settles it and its outcome stands.
        const auto it = pending_.find(key);
        if (it != pending_.end() && it->second == pending) {
            pending_.erase(it);
            pending->fail(std::current_exception());
        }
    }
    // Also reached when the request for a frame failed: the one-shot has fired by then, and the
    // stored error is thrown below.
    auto waiting = pending->done.wait();
    co_await std::move(waiting);
    if (pending->error) std::rethrow_exception(pending->error);
    // Has a value here, because the one-shot fires only after either error or result was set, and
    // error has just been ruled out.
    SnapshotResult result = *pending->result;
    co_return result;
}

QCoro::Task<> MainPreviewSnapshotFrameSink::onStart(const LocalCameraStreamSession& session) {
    // captureNextFrame accepts the key from now on, until onStop removes it.
    running_.insert(session.key);
    co_return;
}

QCoro::Task<> MainPreviewSnapshotFrameSink::onStop(const LocalCameraStreamSession& session) {
    running_.erase(session.key);
    // Only a request still waiting for its frame fails. One that onFrame has already taken is no
    // longer listed and runs to its end, as its bytes are copied.
    if (auto pending = takePending(session.key)) {
        pending->fail(std::make_exception_ptr(CaptureToolStreamInactiveException(
            QStringLiteral("Snapshot failed because the preview stream stopped."))));
    }
    co_return;
}

// Fails the waiting request with the stream's error code. The key stays in running_, so another
// snapshot may be asked for until the stream stops.
QCoro::Task<> MainPreviewSnapshotFrameSink::onError(const LocalCameraStreamErrorEvent& event) {
    if (auto pending = takePending(event.key())) {
        pending->fail(std::make_exception_ptr(CaptureToolException(
            QStringLiteral("Snapshot failed because the preview stream reported an error."),
            event.errorCode())));
    }
    co_return;
}

// Frames without a pending request cost only a lookup. Taking the request out at once means that
// the next frame does not serve the same snapshot twice.
QCoro::Task<> MainPreviewSnapshotFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    auto pending = takePending(packet.key());
    if (!pending) co_return;
    // Only regular packets carry the bytes through a buffer lease; for other kinds the request
    // goes back into the map.
    const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet);
    if (!regular) {
        // DMA frames and rate reports: wait for the regular frame that was asked for.
        pending_[packet.key()] = std::move(pending);
        co_return;
    }
    QByteArray bytes;
    try {
        // Copied while the frame is borrowed, before anything is awaited.
        bytes = regular->bufferLease().borrowAddress([](std::int64_t address, std::int64_t size) {
            // This constructor makes a deep copy, so the bytes stay valid after the lease ends and
            // during the waits in completeFromFrame.
            return QByteArray(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)),
                              qsizetype(size));
        });
    } catch (...) {
        // The request is no longer in the map, so nobody else could settle it; without this the
        // caller would wait forever. The error goes to that caller and not to the stream.
        pending->fail(std::current_exception());
        co_return;
    }
    // The stream waits for this: later frames reach this sink only afterwards.
    auto completing = completeFromFrame(pending, &encoder_, std::move(bytes), int(packet.width()),
                                        int(packet.height()), int(packet.format()), newFileWaitMs_);
    co_await std::move(completing);
}

// Works from its arguments and not from the sink's members. The shared pointer keeps the request
// alive over the waits, while the encoder must outlive them. Whatever goes wrong ends in
// pending->fail, so the caller hears of it.
QCoro::Task<> MainPreviewSnapshotFrameSink::completeFromFrame(std::shared_ptr<PendingSnapshot> pending,
                                                              const CaptureFrameEncoder* encoder,
                                                              QByteArray bytes, int width, int height,
                                                              int pixelFormat, int newFileWaitMs) {
    try {
        auto asking = encoder->downloadDirectory();
        const QString folder = co_await std::move(asking);
        // Must be listed before the encoder is called; otherwise its file would already be in the
        // listing and not count as new.
        const QSet<QString> before = snapshotFolderPaths(folder);
        encoder->encodeSnapshot(bytes, width, height, pixelFormat, pending->request.imageFormat);
        // The encoder's call gives no path back, so the file gets newFileWaitMs to appear and the
        // folder is looked at once afterwards.
        auto waiting = delay(newFileWaitMs);
        co_await std::move(waiting);
        const std::optional<QString> created = newestNewFile(folder, before);
        if (!created)
            throw CaptureToolException(QStringLiteral("Snapshot failed because no image file was created."));
        const QString outputPath = pending->request.outputPath;
        const QString parent = QFileInfo(outputPath).absolutePath();
        try {
            // The exclusive create in copyEncodedImage makes no folders, so the parent has to
            // exist first. Its own exception type is turned into the one snapshot callers expect.
            ManageMediaDirectoryUseCase::createMediaDirectory(parent);
        } catch (const MediaDirectoryException& e) {
            throw CaptureToolException(QStringLiteral("Snapshot failed because the folder ") + parent +
                                       QStringLiteral(" could not be created: ") + e.message());
        }
        copyEncodedImage(*created, outputPath);
        // Removed only after the copy succeeded. If the copy throws, this is skipped and the
        // encoder's file stays in its folder.
        QFile::remove(*created);
        // Both stay empty for formats other than raw. For raw exactly one is set: description when
        // the text file was written, note when it was not.
        std::optional<QString> note;
        std::optional<QString> description;
        if (pending->request.imageFormat == SavedImageFormat::raw) {
            // Raw bytes say nothing about themselves: the size and format go beside them. A
            // description that cannot be written does not cost the frame: the snapshot is kept and
            // the user told, since the file alone does not say how to read it.
            const QString descriptionPath = rawDescriptionPath(outputPath);
            // The size is read from the saved file and not from the frame's bytes, so the
            // description fits what is on disk.
            if (const auto why =
                    writeNewTextFile(descriptionPath, rawDescription(outputPath, width, height, pixelFormat,
                                                                     QFileInfo(outputPath).size(),
                                                                     QDateTime::currentDateTime())
                                                          .toUtf8())) {
                note = QStringLiteral("Its description ") + QFileInfo(descriptionPath).fileName() +
                       QStringLiteral(" could not be written: ") + *why + QLatin1Char('.');
            } else {
                description = descriptionPath;
            }
        }
        // Fires the one-shot last, when the image is in place and the description settled, so the
        // caller can use the paths at once.
        pending->complete(SnapshotResult{outputPath, pending->request.imageFormat, width, height, pixelFormat,
                                         note, description});
    } catch (...) {
        // Catches everything from the folder lookup to the description, so no exception leaves
        // through onFrame's await into the stream.
        pending->fail(std::current_exception());
    }
}

}  // namespace zv
