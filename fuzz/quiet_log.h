// The application's developer log stays silent while fuzzing: refused inputs are logged by the
// thousand, and writing them out would cost more than parsing them. The entries are still built.
#pragma once

#include "core/utils/app_logger.h"

namespace zvfuzz {

inline void quietLog() {
    zv::AppLogger::instance().setDeveloperLog([](const zv::LogEntry&) {});
}

}  // namespace zvfuzz
