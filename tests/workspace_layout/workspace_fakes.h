/*
 * Provides a workspace container for tests in which developer mode and the camera kind can be
 * switched by hand, while the rest is composed by the application's own function.
 */
#pragma once

#include "app/providers/developer_mode_provider.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/provider_container.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"

namespace zv::test {

class FakeDeveloperMode : public DeveloperModeNotifier {
public:
    void setEnabled(bool on) { setState(DeveloperModeState{on, {}}); }
};

// A container put together as the application does, whose developer mode the test switches directly.
struct WorkspaceTestContainer {
    ProviderContainer container;
    std::shared_ptr<FakeDeveloperMode> developerMode = std::make_shared<FakeDeveloperMode>();
    WorkspaceTestContainer() {
        composeWorkspace(container);
        // Follows the composition so that the fake takes the provider's place; the test keeps a
        // shared pointer to the same object.
        container.overrideWith<DeveloperModeNotifier>(developerModeProvider, developerMode);
    }
    void setBralix(bool on) { container.read(workspaceMainCameraKindProvider).setIsBralixCamera(on); }
};

}  // namespace zv::test
