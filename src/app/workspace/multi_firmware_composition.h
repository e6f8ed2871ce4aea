#pragma once

namespace zv {

class ProviderContainer;

// The link-margin tool leaves the cameras alone that the firmware batch is flashing.
void composeMultiFirmware(ProviderContainer& container);

}  // namespace zv
