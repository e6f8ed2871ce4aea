#pragma once

#include <memory>

#include "core/di/provider_container.h"

namespace zv {

class LocalCameraFrameSink;

// The snapshot sink that every start of the main preview's local stream shares. None here: the
// capture tools sit above this folder, so the application puts theirs in.
// shared: the sink put in is the capture tools' own, which every running stream's sink list holds
inline const Provider<LocalCameraFrameSink> mainPreviewSnapshotSinkSlotProvider{
    [](ProviderContainer&) { return std::shared_ptr<LocalCameraFrameSink>(); },
    "mainPreviewSnapshotSinkSlotProvider"};

// The recording sink, likewise filled by the application.
// shared: as the snapshot sink
inline const Provider<LocalCameraFrameSink> mainPreviewRecordingSinkSlotProvider{
    [](ProviderContainer&) { return std::shared_ptr<LocalCameraFrameSink>(); },
    "mainPreviewRecordingSinkSlotProvider"};

}  // namespace zv
