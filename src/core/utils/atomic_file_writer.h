#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace zv {

// Replaces a file as a whole or not at all, and a failed save says why ("No space left on
// device"). A plain QSaveFile buffers writes and, when the disk fills, its commit still answers true
// and puts an empty file in place of the earlier one; here each write goes straight to the system and
// is repeated until whole, and the first failure cancels the save, so the earlier file stays.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open();
    // All of bytes or a failure; after a failure every later write and the commit fail too.
    bool write(const QByteArray& bytes);
    // Puts the file in place when every write before went through.
    bool commit();
    // Drops what was written; the earlier file stays. The reason is kept if there was one.
    void cancel();
    // The first failure's reason.
    QString errorString() const { return error_; }

    // Open, write and commit: nothing on success, else the reason.
    static std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes);

private:
    bool fail();

    std::unique_ptr<QSaveFile> file_;
    QString error_;
    bool failed_ = false;
};

}  // namespace zv
