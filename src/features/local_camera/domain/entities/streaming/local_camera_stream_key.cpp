/*
 * Builds the two kinds of stream key and hashes them. A main key takes the device path as its id,
 * so main keys for different paths differ. A slot key takes the slot number instead, so slot 2
 * keeps the same key when another device path is put into it.
 */
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

QString textForm(LocalCameraStreamScope scope) {
    return scope == LocalCameraStreamScope::main ? QStringLiteral("LocalCameraStreamScope.main")
                                                 : QStringLiteral("LocalCameraStreamScope.simulationSlot");
}

LocalCameraStreamKey LocalCameraStreamKey::main(const QString& devicePath) {
    return LocalCameraStreamKey(LocalCameraStreamScope::main, devicePath, std::nullopt, devicePath);
}

LocalCameraStreamKey LocalCameraStreamKey::simulationSlot(int slotIndex, const QString& devicePath) {
    return LocalCameraStreamKey(LocalCameraStreamScope::simulationSlot, QString::number(slotIndex), slotIndex,
                                devicePath);
}

std::size_t LocalCameraStreamKey::hash() const {
    // Mixes exactly the fields operator== compares; adding devicePath_ here would let equal keys
    // hash differently.
    std::size_t h = std::hash<int>()(static_cast<int>(scope_));
    h = h * 31 + ::qHash(id_);
    h = h * 31 + (slotIndex_ ? std::hash<int>()(*slotIndex_) + 1 : 0);
    return h;
}

}  // namespace zv
