/*
 * Identifies a stream by scope, id and slot index, and makes that identity usable as a key in both
 * Qt and standard hash containers. Keys come from the two factories, which fill the id that
 * equality and hash() rely on. The device path can be read from the key but is compared only where
 * a factory also made it the id, as for the main scope.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QHash>
#include <QString>

namespace zv {

enum class LocalCameraStreamScope { main, simulationSlot };

// "LocalCameraStreamScope.main"
QString textForm(LocalCameraStreamScope scope);

// The identity of one stream. The device path rides along but is not part of the identity.
class LocalCameraStreamKey {
public:
    static LocalCameraStreamKey main(const QString& devicePath);
    static LocalCameraStreamKey simulationSlot(int slotIndex, const QString& devicePath);

    LocalCameraStreamScope scope() const { return scope_; }
    const QString& id() const { return id_; }
    std::optional<int> slotIndex() const { return slotIndex_; }
    const QString& devicePath() const { return devicePath_; }

    bool operator==(const LocalCameraStreamKey& other) const {
        return scope_ == other.scope_ && id_ == other.id_ && slotIndex_ == other.slotIndex_;
    }
    bool operator!=(const LocalCameraStreamKey& other) const { return !(*this == other); }
    std::size_t hash() const;

private:
    // Private so that id and slotIndex are set together by a factory and cannot contradict each
    // other.
    LocalCameraStreamKey(LocalCameraStreamScope scope, QString id, std::optional<int> slotIndex,
                         QString devicePath)
        : scope_(scope), id_(std::move(id)), slotIndex_(slotIndex), devicePath_(std::move(devicePath)) {}

    LocalCameraStreamScope scope_;
    QString id_;
    std::optional<int> slotIndex_;
    QString devicePath_;
};

// Found by argument-dependent lookup for QHash and QSet.
inline size_t qHash(const LocalCameraStreamKey& key, size_t seed = 0) { return key.hash() ^ seed; }

}  // namespace zv

template <>
struct std::hash<zv::LocalCameraStreamKey> {
    std::size_t operator()(const zv::LocalCameraStreamKey& key) const noexcept { return key.hash(); }
};
