#pragma once

#include <archive_entry.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <archive.h>

namespace zv::test {

// Points the system temporary directory at a private folder for the test's life, so that what a
// build leaves behind can be counted.
class PrivateTempRoot {
public:
    PrivateTempRoot() : previous_(qgetenv("TMPDIR")), hadPrevious_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(root_.path()));
    }
    ~PrivateTempRoot() {
        if (hadPrevious_) {
            qputenv("TMPDIR", previous_);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    QString path() const { return root_.path(); }
    QStringList packageFolders() const {
        return QDir(root_.path())
            .entryList({QStringLiteral("bralix_model_package_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // A file in a folder of its own beside the package folders.
    QString writeFile(const QString& name, const QByteArray& data) const {
        QDir(root_.path()).mkpath(QStringLiteral("chosen"));
        const QString path = root_.path() + QStringLiteral("/chosen/") + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(data);
        return path;
    }

private:
    QTemporaryDir root_;
    QByteArray previous_;
    bool hadPrevious_;
};

struct ReadEntry {
    QString name;
    bool deflate = false;
    int perm = 0;
    bool regular = false;
    qint64 mtime = 0;
    QByteArray data;
};

// Every entry of a ZIP file in archive order, read back with libarchive.
inline QList<ReadEntry> readZipEntries(const QString& path) {
    QList<ReadEntry> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 16384) != ARCHIVE_OK) {
        archive_read_free(a);
        return out;
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        ReadEntry e;
        e.name = QString::fromUtf8(archive_entry_pathname(entry));
        e.deflate = QString::fromLatin1(archive_format_name(a)).contains(QStringLiteral("deflat"));
        e.perm = int(archive_entry_perm(entry));
        e.regular = archive_entry_filetype(entry) == AE_IFREG;
        e.mtime = archive_entry_mtime(entry);
        char buffer[8192];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) e.data.append(buffer, qsizetype(n));
        out.append(e);
    }
    archive_read_free(a);
    return out;
}

}  // namespace zv::test
