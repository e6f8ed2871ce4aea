#pragma once

#include "features/os_profile/domain/entities/profile.h"
#include "presentation/widgets/dropdowns/dropdown_config.h"

namespace zv {

// A camera's collection as the profile drop-down shows it.
class ProfileViewModel {
public:
    explicit ProfileViewModel(ProfileCollection collection) : collection_(std::move(collection)) {}

    // The names in stored order, the default profile chosen, locked while an operation runs.
    DropdownConfig toDropdownConfig(bool isSaving) const {
        DropdownConfig config;
        config.items = collection_.profileNames();
        config.selectedIndex = static_cast<int>(collection_.defaultProfileIndex);
        config.isDisabled = isSaving;
        return config;
    }

private:
    ProfileCollection collection_;
};

}  // namespace zv
