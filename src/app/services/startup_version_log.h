#pragma once

class QObject;

namespace zv {

class ProviderContainer;

// Writes which program wrote the log, at the top of every run: the application's version at once,
// the camera SDK's as soon as the SDK answers (or why it could not say). An exported log archive
// thereby always names both, whether or not About was ever opened.
void logStartupVersions(ProviderContainer& container, QObject& context);

}  // namespace zv
