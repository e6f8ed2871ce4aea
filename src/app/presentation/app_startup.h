#pragma once

#include <qcoro/qcorotask.h>

namespace zv {

class AppMainWindow;
class ProviderContainer;

// Start-up after the logger: window state, theme, IMU preferences, then the root view. Each
// step absorbs its own failures, so the root view is always reached.
QCoro::Task<> startApplication(ProviderContainer& container, AppMainWindow& window);

}  // namespace zv
