#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "presentation/navigation/tab_type.h"

namespace zv {

// The selected tab; every run starts on Settings. Only the main preview tab transition coordinator
// changes it.
class CurrentTabNotifier : public StateNotifier<TabType> {
public:
    explicit CurrentTabNotifier(QObject* parent = nullptr)
        : StateNotifier<TabType>(TabType::settings, parent) {}

    void selectTab(TabType tab) { setState(tab); }
};

inline const Provider<CurrentTabNotifier> currentTabProvider{
    [](ProviderContainer&) { return std::make_unique<CurrentTabNotifier>(); }, "currentTabProvider"};

}  // namespace zv
