#pragma once

#include <QByteArray>
#include <QFile>

namespace zv::test {

// Whether this process has the shared library of that file name mapped.
inline bool libraryMapped(const char* fileName) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray("/") + fileName + "\n");
}

}  // namespace zv::test
