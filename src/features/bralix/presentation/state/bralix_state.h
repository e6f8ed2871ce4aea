#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"

namespace zv {

struct BralixDeviceStateChanges;

// What the application knows of one camera that has been selected. Has no value equality on
// purpose: every replacement is news to its watchers.
struct BralixDeviceState {
    // The camera's current record: connection, streaming flag, chosen format and codec.
    BralixEntity device;
    // None while loading.
    std::optional<QList<BralixStreamFormat>> streamFormats{};
    std::optional<QList<BralixCodec>> codecs{};
    // The camera's configuration is being read.
    bool isLoading = false;
    // In display order; empty until read.
    QList<BralixModelRecord> aiModels{};
    std::optional<QString> selectedAiModelId{};
    bool isLoadingAiModels = false;
    bool isLoadingSelectedAiModel = false;
    // The last AI model message for the user: the loaded or uploaded model's name, or a failure.
    std::optional<QString> aiModelMessage{};

    // The formats, codecs and loading flag are always carried over.
    BralixDeviceState copyWith(const BralixDeviceStateChanges& changes) const;

    // The first model whose id is the chosen one.
    std::optional<BralixModelRecord> selectedAiModel() const;
    // "1920x1080" of the chosen format; the key the encoder panel and updateResolution use.
    std::optional<QString> selectedResolution() const;
};

// New values for a copy; a value left out keeps the current one and a clear flag wins over a value.
struct BralixDeviceStateChanges {
    std::optional<BralixEntity> device{};
    std::optional<QList<BralixModelRecord>> aiModels{};
    std::optional<QString> selectedAiModelId{};
    bool clearSelectedAiModelId = false;
    std::optional<bool> isLoadingAiModels{};
    std::optional<bool> isLoadingSelectedAiModel{};
    std::optional<QString> aiModelMessage{};
    bool clearAiModelMessage = false;
};

// Camera address -> entry, in insertion order. Entries are never changed in place: a change puts a
// new entry under the address, so whoever holds the old one can tell by its identity.
class BralixDeviceStates {
public:
    // shared: an immutable entry, held by successive states and by whoever watches it.
    using Entry = std::shared_ptr<const BralixDeviceState>;

    // Null when there is no entry for the address.
    Entry value(const QString& ip) const;
    bool contains(const QString& ip) const { return indexOf(ip) >= 0; }
    // Replaces an existing entry where it stands, else appends.
    void insert(const QString& ip, Entry entry);
    void remove(const QString& ip);

    QStringList keys() const;
    int size() const { return static_cast<int>(entries_.size()); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<std::pair<QString, Entry>>& entries() const { return entries_; }

private:
    int indexOf(const QString& ip) const;

    QList<std::pair<QString, Entry>> entries_;
};

struct BralixStateChanges;

// Everything the application knows of Bralix cameras at run time. Without value equality, like its
// entries.
struct BralixState {
    // Found by the latest discovery, manual or background, in the order found.
    QList<BralixEntity> discoveredDevices{};
    // A manual discovery runs.
    bool isDiscovering = false;
    // The message of the last failed operation.
    std::optional<QString> error{};
    // One entry per camera selected and not dropped.
    BralixDeviceStates deviceStates{};
    std::optional<QString> selectedDeviceIp{};

    BralixState copyWith(const BralixStateChanges& changes) const;

    // The entry of the selected camera; null without a selection or an entry.
    BralixDeviceStates::Entry selectedDeviceState() const;
    std::optional<BralixEntity> selectedDevice() const;
};

// New values for a copy; a value left out keeps the current one and a clear flag wins over a value.
struct BralixStateChanges {
    std::optional<QList<BralixEntity>> discoveredDevices{};
    std::optional<bool> isDiscovering{};
    std::optional<QString> error{};
    bool clearError = false;
    std::optional<BralixDeviceStates> deviceStates{};
    std::optional<QString> selectedDeviceIp{};
    bool clearSelectedDeviceIp = false;
};

}  // namespace zv
