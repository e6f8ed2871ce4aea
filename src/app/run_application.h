#pragma once

#include <functional>

namespace zv {

class AppMainWindow;
class ProviderContainer;

struct AppRunHooks {
    // Called once the root container is composed, before anything reads it: a tool replaces
    // providers here.
    std::function<void(ProviderContainer& container)> composed;
    // Called once the window and its start-up exist, just before the event loop runs.
    std::function<void(AppMainWindow& window, ProviderContainer& container)> beforeLoop;
    // Called once on the event loop, right after the main window's first paint.
    std::function<void(AppMainWindow& window, ProviderContainer& container)> windowShown;
};

// The program's whole run: application object, logger, root container, main window and start-up,
// then the event loop until the window controller ends it. Returns the exit status.
int runApplication(int argc, char** argv, const AppRunHooks& hooks = {});

}  // namespace zv
