// Any bytes as a file read through the one way the application reads its own files and those the
// user picks, with a bound taken from the input: a file within the bound reads back exactly, one past
// it is refused as too large and never read past the bound. A crash, undefined behaviour or another
// answer is a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "core/utils/regular_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile input("input");
    const qint64 bound = qint64(zvfuzz::takeByte(data, size)) * 8;
    const QString path = QString::fromStdString(input.write(data, size));
    zv::RegularFile file = zv::RegularFile::openForReading(path);
    if (!file.isOpen() || file.size() != qint64(size)) __builtin_trap();
    const auto bytes = file.readAll(bound);
    if (qint64(size) <= bound) {
        if (!bytes || *bytes != QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
            __builtin_trap();
    } else if (bytes || !file.isTooLarge()) {
        __builtin_trap();
    }
    return 0;
}
