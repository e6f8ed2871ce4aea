#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

namespace zv {

class PreferenceStore;

// Opens the preference store for the IMU viewer at start-up (it keeps no keys of its own yet). A
// store that cannot be opened is logged and start-up goes on.
class ImuPreferencesService {
public:
    // Throws when the store cannot be had.
    using StoreSource = std::function<PreferenceStore&()>;

    explicit ImuPreferencesService(StoreSource store) : storeSource_(std::move(store)) {}

    QCoro::Task<> initialize();
    bool isInitialized() const { return store_ != nullptr; }

private:
    StoreSource storeSource_;
    PreferenceStore* store_ = nullptr;  // once opened
};

}  // namespace zv
