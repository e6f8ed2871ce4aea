#pragma once

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/capture_preferences.h"

namespace zv {

class CapturePreferencesRepository {
public:
    virtual ~CapturePreferencesRepository() = default;
    // Stored choices; a missing or foreign value gives its default.
    virtual QCoro::Task<CapturePreferences> load() = 0;
    // Throws when the store refused a write.
    virtual QCoro::Task<> save(CapturePreferences preferences) = 0;
};

}  // namespace zv
