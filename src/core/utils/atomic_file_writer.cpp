#include "core/utils/atomic_file_writer.h"

#include <QSaveFile>

namespace zv {

AtomicFileWriter::AtomicFileWriter(const QString& path) : file_(std::make_unique<QSaveFile>(path)) {}

AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::fail() {
    if (!failed_) {
        error_ = file_->errorString();
        failed_ = true;
    }
    file_->cancelWriting();
    return false;
}

bool AtomicFileWriter::open() {
    // Unbuffered: a full disk fails the write itself, where the reason is still known.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail();
    return true;
}

bool AtomicFileWriter::write(const QByteArray& bytes) {
    if (failed_) return false;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    // A short write leaves no reason behind; the next one meets the cause and tells it.
    while (left > 0) {
        const qint64 written = file_->write(data, left);
        if (written <= 0) return fail();
        data += written;
        left -= written;
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (failed_ || !file_->isOpen()) return false;
    if (!file_->flush()) return fail();
    if (!file_->commit()) {
        if (!failed_) {
            error_ = file_->errorString();
            failed_ = true;
        }
        return false;
    }
    return true;
}

void AtomicFileWriter::cancel() { file_->cancelWriting(); }

std::optional<QString> AtomicFileWriter::writeWhole(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter writer(path);
    if (writer.open() && writer.write(bytes) && writer.commit()) return std::nullopt;
    return writer.errorString();
}

}  // namespace zv
