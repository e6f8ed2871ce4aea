/*
 * Reads a ZIP file in two passes over one in-memory copy. The first walks the central directory by
 * hand, starting from the end record, and takes each entry's stored header fields. The second lets
 * libarchive unpack the same bytes and adds the contents to those entries by position. A failure
 * in either pass sets *error and returns an empty list, dropping what was already gathered.
 */
#include "zip_reading.h"

#include <archive_entry.h>
#include <memory>

#include <QFile>

#include <archive.h>

namespace zv::test {

namespace {

quint16 le16(const QByteArray& b, qsizetype at) {
    // The quint8 casts keep a byte of 0x80 or more from sign-extending over the other one; bytes
    // 34 12 give 0x1234.
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}
quint32 le32(const QByteArray& b, qsizetype at) {
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

}  // namespace

QList<ZipEntryFacts> readZipEntries(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QByteArray zip = file.readAll();
    // Searched from the back, as the end record closes the archive; its fixed part takes 22 bytes,
    // so a match nearer the end is refused.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) {
        *error = QStringLiteral("no end of central directory");
        return {};
    }
    const int count = le16(zip, end + 10);
    qsizetype at = qsizetype(le32(zip, end + 16));
    QList<ZipEntryFacts> entries;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50) {
            *error = QStringLiteral("broken central directory");
            return {};
        }
        ZipEntryFacts e;
        e.madeBy = le16(zip, at + 4);
        e.flags = le16(zip, at + 8);
        e.method = le16(zip, at + 10);
        e.dosTime = le16(zip, at + 12);
        e.dosDate = le16(zip, at + 14);
        const int nameLength = le16(zip, at + 28);
        const int extraLength = le16(zip, at + 30);
        const int commentLength = le16(zip, at + 32);
        e.externalAttributes = le32(zip, at + 38);
        e.name = zip.mid(at + 46, nameLength);
        entries.append(e);
        // A 9-byte name with no extra field or comment moves at by 46 + 9 = 55.
        at += 46 + nameLength + extraLength + commentLength;
    }

    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(reader.get()));
        return {};
    }
    archive_entry* entry = nullptr;
    // The i-th header libarchive hands out fills entries[i], so both passes must meet the entries
    // in the same order.
    for (int i = 0; i < entries.size(); ++i) {
        if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
            *error = QString::fromUtf8(archive_error_string(reader.get()));
            return {};
        }
        QByteArray bytes;
        char buffer[65536];
        la_ssize_t n = 0;
        while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
        if (n < 0) {
            *error = QString::fromUtf8(archive_error_string(reader.get()));
            return {};
        }
        entries[i].bytes = bytes;
    }
    return entries;
}

}  // namespace zv::test
