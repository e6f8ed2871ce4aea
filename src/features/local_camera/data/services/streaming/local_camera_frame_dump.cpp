/*
 * Copies regular camera frames to disk for debugging, steered by environment variables. Each call
 * counts its frame; once the start index is reached and dumps remain, the bytes are written to a
 * raw file with a text file of the stream's parameters beside it. The remaining count is the state
 * that drives this: a written pair lowers it by one, and a failure is logged and sets it to zero.
 */
#include "features/local_camera/data/services/streaming/local_camera_frame_dump.h"

#include <cstdlib>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "core/utils/app_logger.h"
#include "core/utils/atomic_file_writer.h"

namespace zv {

namespace {

const QString kFrameDumpTag = QStringLiteral("LocalCameraFrameDump");

// An unset variable reads as 0, and so does text that is no whole number, such as "5x". For the
// count that means no dumps.
std::int64_t integerFromEnvironment(const char* name) {
    bool ok = false;
    const qlonglong value = qEnvironmentVariable(name, QStringLiteral("0")).toLongLong(&ok);
    return ok ? value : 0;
}

// Both failures are thrown, so the caller's single catch block handles them together with its
// other errors.
void writeFile(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter file(path);
    if (!file.open()) {
        throw std::runtime_error(("Cannot open " + path + ": " + file.errorString()).toStdString());
    }
    if (!file.write(bytes) || !file.commit()) {
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    }
}

}  // namespace

LocalCameraFrameDump::LocalCameraFrameDump(Now now)
    : now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); })),
      dumpCount_(integerFromEnvironment("QZ_DUMP_CAMERA_FRAME_COUNT")),
      dumpStartIndex_(integerFromEnvironment("QZ_DUMP_CAMERA_FRAME_START_INDEX")) {}

std::optional<double> LocalCameraFrameDump::seamMean(const QByteArray& bytes, std::int64_t format,
                                                     std::int64_t height, std::int64_t width) {
    // The data takes two bytes per pixel: a 4x2 frame needs at least 16 bytes. The check also
    // keeps q at 1 or more, so q - 1 below stays inside the row.
    if ((format != 1 && format != 2) || width < 2 || height < 1 || bytes.size() < width * height * 2) {
        return std::nullopt;
    }
    const std::int64_t q = width / 2;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    double sum = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        const std::int64_t row = r * width * 2;
        // Compares the first bytes of the two pixels beside the centre. With width 4, q is 2 and
        // offsets 2 and 4 of each row are read; if two rows differ by 10 and 4, the mean is 14 / 2
        // = 7.
        sum += std::abs(int(data[row + (q - 1) * 2]) - int(data[row + q * 2]));
    }
    return sum / double(height);
}

QString LocalCameraFrameDump::fileTimestamp(const QDateTime& time, int microseconds) {
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Only the part below a millisecond is added, padded to three digits: 123045 gives 45 and
    // appends "045", while 123000 appends nothing.
    if (microseconds % 1000 != 0)
        text += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
    // Colons are not allowed in Windows file names, and without dots the extension added later is
    // the only one.
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    text.replace(QLatin1Char('.'), QLatin1Char('-'));
    return text;
}

void LocalCameraFrameDump::fail(const QString& error, const LocalCameraStreamRequest& request) {
    devLogError(QStringLiteral("Failed to dump local camera regular frame"), kFrameDumpTag, error,
                std::nullopt,
                LogData{{QStringLiteral("slotIndex"), qlonglong(request.slotIndex)},
                        {QStringLiteral("cameraId"), qlonglong(request.cameraId)},
                        {QStringLiteral("handleId"), qlonglong(request.handleId)},
                        {QStringLiteral("width"), qlonglong(request.width)},
                        {QStringLiteral("height"), qlonglong(request.height)},
                        {QStringLiteral("format"), qlonglong(request.format)}});
    // Without this, a folder that cannot be written would be tried and logged again for every
    // later frame.
    dumpCount_ = 0;
}

void LocalCameraFrameDump::dumpRegularFrameIfRequested(const std::uint8_t* buffer, std::int64_t size,
                                                       const LocalCameraStreamRequest& request, double fps) {
    ++frameCounter_;
    // Frames are counted even when nothing is dumped, and the first one has number 1, so start
    // indexes 0 and 1 mean the same. Start index 10 with count 3 writes frames 10, 11 and 12.
    if (dumpCount_ <= 0 || frameCounter_ < dumpStartIndex_) return;
    const QString folder = qEnvironmentVariable("QZ_DUMP_CAMERA_FRAMES_DIR");
    // A missing folder is no failure: the count stays as it is, and dumping begins with the first
    // call that finds the variable set.
    if (folder.trimmed().isEmpty()) return;

    QByteArray bytes;
    try {
        if (!QDir().mkpath(folder))
            throw std::runtime_error(("Cannot create folder " + folder).toStdString());
        // A size of 0 passes and gives an empty raw file, with no seamMean line in its
        // description.
        if (buffer == nullptr || size < 0) throw std::runtime_error("No frame memory to dump");
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()), request);
        return;
    }

    try {
        const QDateTime time = now_();
        const QString timestamp = fileTimestamp(time);
        // The last part is the number of dumps still due, this one included, so it falls: a count
        // of 3 gives dump_3, dump_2 and dump_1.
        const QString base =
            QStringLiteral("local_camera_slot_%1_camera_%2_handle_%3_%4x%5_fmt_%6_%7_frame_%8_dump_%9")
                .arg(request.slotIndex)
                .arg(request.cameraId)
                .arg(request.handleId)
                .arg(request.width)
                .arg(request.height)
                .arg(request.format)
                .arg(timestamp)
                .arg(frameCounter_)
                .arg(dumpCount_);
        const QString rawPath = folder + QLatin1Char('/') + base + QStringLiteral(".raw");
        const QString metaPath = folder + QLatin1Char('/') + base + QStringLiteral(".txt");
        const std::optional<double> seam = seamMean(bytes, request.format, request.height, request.width);
        const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };

        QStringList lines{QStringLiteral("source=local_camera_stream_isolate"),
                          QStringLiteral("slotIndex=%1").arg(request.slotIndex),
                          QStringLiteral("cameraId=%1").arg(request.cameraId),
                          QStringLiteral("handleId=%1").arg(request.handleId),
                          QStringLiteral("format=%1").arg(request.format),
                          QStringLiteral("width=%1").arg(request.width),
                          QStringLiteral("height=%1").arg(request.height),
                          QStringLiteral("dataSize=%1").arg(bytes.size()),
                          QStringLiteral("fps=%1").arg(fps, 0, 'f', 3),
                          QStringLiteral("frameIndex=%1").arg(frameCounter_),
                          QStringLiteral("dumpStartIndex=%1").arg(dumpStartIndex_),
                          QStringLiteral("softwareRendering=") + flag(request.softwareRendering),
                          QStringLiteral("preferDmaBuffer=") + flag(request.preferDmaBuffer)};
        if (seam) lines << QStringLiteral("seamMean=%1").arg(*seam, 0, 'f', 3);
        lines << QStringLiteral("timestamp=") + timestamp;

        // The count drops only after both files are written. If the description fails, the raw
        // file stays behind without one and dumping ends.
        writeFile(rawPath, bytes);
        writeFile(metaPath, lines.join(QLatin1Char('\n')).toUtf8());
        --dumpCount_;
        devLogWarning(QStringLiteral("Dumped local camera regular frame for debugging"), kFrameDumpTag,
                      LogData{{QStringLiteral("rawPath"), rawPath},
                              {QStringLiteral("metaPath"), metaPath},
                              {QStringLiteral("remaining"), qlonglong(dumpCount_)}});
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()), request);
    }
}

}  // namespace zv
