#pragma once

#include <memory>

#include <QString>

#include "core/di/provider_container.h"
#include "features/bralix/presentation/providers/bralix_device_state_notifier.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"

namespace zv {

// The one Bralix notifier, for the life of the container; its collaborators come from their
// providers. shared: the main camera's options and information and the preview's AI model
// application, selection handoff and stream commands (camera_preview) still hold it by shared_ptr.
inline const Provider<BralixNotifier> bralixProvider{
    [](ProviderContainer& c) { return std::make_shared<BralixNotifier>(c); }, "bralixProvider"};

// The selected camera's entry, or null.
inline const Provider<BralixDeviceStateNotifier> selectedBralixDeviceStateProvider{
    [](ProviderContainer& c) {
        return std::make_unique<BralixDeviceStateNotifier>(
            c.read(bralixProvider), [](const BralixState& s) { return s.selectedDeviceState(); });
    },
    "selectedBralixDeviceStateProvider"};

// The entry of the camera at that address, or null.
inline const ProviderFamily<BralixDeviceStateNotifier, QString> bralixDeviceStateProvider{
    [](ProviderContainer& c, const QString& ip) {
        return std::make_unique<BralixDeviceStateNotifier>(
            c.read(bralixProvider), [ip](const BralixState& s) { return s.deviceStates.value(ip); });
    },
    "bralixDeviceStateProvider"};

}  // namespace zv
