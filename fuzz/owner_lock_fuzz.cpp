// A firmware download folder's owner lock as the start-up clean-up reads it: whatever an earlier run, a
// crash or another program left in the lock file. The look at it must end (never wait, never read
// it), must find the owner gone whatever the file holds (no running program holds its lock), and must
// leave the file as it was. A crash, undefined behaviour, a hang, an owner found running or a lock
// file changed is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile lock(".owner.lock");
    lock.write(data, size);
    const QString folder = QString::fromStdString(lock.directory());
    if (!zv::FirmwareFolderOwnerLock::ownerIsGone(folder)) __builtin_trap();
    QFile left(QDir(folder).filePath(zv::FirmwareFolderOwnerLock::kFileName));
    if (!left.open(QIODevice::ReadOnly) ||
        left.readAll() != QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        __builtin_trap();
    return 0;
}
