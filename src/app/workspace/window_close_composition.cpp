/*
 * Supplies the window's close confirmation with one that is given the notifier of firmware writes
 * in progress.
 */
#include "app/workspace/window_close_composition.h"

#include <memory>

#include "app/windowing/di/providers/windowing_providers.h"
#include "app/windowing/presentation/widgets/close_during_flash_dialog.h"
#include "core/di/provider_container.h"
#include "features/firmware_management/di/firmware_writes_provider.h"

namespace zv {

void composeWindowClose(ProviderContainer& container) {
    // The return type is spelled out so the concrete confirmation converts to a pointer to its
    // interface.
    container.overrideFactory<WindowCloseConfirmation>(
        windowCloseConfirmationProvider,
        [](ProviderContainer& c) -> std::unique_ptr<WindowCloseConfirmation> {
            return std::make_unique<FirmwareWriteCloseConfirmation>(c.read(firmwareWritesInProgressProvider));
        });
}

}  // namespace zv
