// A firmware download folder's owner lock as the start-up clean-up reads it: whatever an earlier run, a
// crash or another program left in the lock file. The look at it must end (never wait, never read
// without bound), and a lock judged stale must be gone afterwards. A crash, undefined behaviour, a
// hang or a stale answer that leaves the lock behind is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // QLockFile asks for the application's path to compare a lock's program name, and warns without
    // an application object; the warnings would cost more than the reading.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile lock(".owner.lock");
    lock.write(data, size);
    const QString folder = QString::fromStdString(lock.directory());
    const bool gone = zv::FirmwareFolderOwnerLock::ownerIsGone(folder);
    if (gone && QFile::exists(QDir(folder).filePath(zv::FirmwareFolderOwnerLock::kFileName)))
        __builtin_trap();
    return 0;
}
