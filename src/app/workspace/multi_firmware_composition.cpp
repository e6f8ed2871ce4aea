/*
 * Mirrors the device paths the firmware batch is flashing into a notifier for the link-margin
 * tool, once when it is made and again on each change.
 */
#include "app/workspace/multi_firmware_composition.h"

#include "core/di/provider_container.h"
#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_providers.h"

namespace zv {

void composeMultiFirmware(ProviderContainer& container) {
    container.overrideFactory<GmslMarginFirmwareBatchCamerasNotifier>(
        gmslMarginFirmwareBatchCamerasProvider, [](ProviderContainer& c) {
            auto* flashing = &c.read(multiFirmwareFlashingCamerasProvider);
            auto cameras = std::make_unique<GmslMarginFirmwareBatchCamerasNotifier>();
            // The current state is copied before connecting, since the signal reports only later
            // changes; a batch already running would otherwise go unnoticed.
            cameras->setDevicePaths(flashing->state());
            // With the new notifier as context object, Qt drops the connection when it is
            // destroyed, so its raw pointer is not used afterwards.
            QObject::connect(flashing, &NotifierBase::changed, cameras.get(),
                             [c = cameras.get(), f = flashing] { c->setDevicePaths(f->state()); });
            return cameras;
        });
}

}  // namespace zv
