#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zv::test {

// One entry of a ZIP archive's central directory, and its bytes as libarchive reads them back.
struct ZipEntryFacts {
    QByteArray name;  // as stored
    quint16 flags = 0;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint16 madeBy = 0;
    quint32 externalAttributes = 0;
    QByteArray bytes;
};

// The entries in their order; empty with *error set when the file is no ZIP archive.
QList<ZipEntryFacts> readZipEntries(const QString& path, QString* error);

}  // namespace zv::test
