#pragma once

namespace zv {

class ProviderContainer;

// The user's close of the window asks first while a firmware image is being written (the single
// update's and the batch's writes); a termination signal does not ask.
void composeWindowClose(ProviderContainer& container);

}  // namespace zv
