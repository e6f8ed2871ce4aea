#pragma once

#include <memory>

namespace zv {

// Compared by identity only: every picker dialog makes a fresh one so that two dialogs opened
// on the same folder never share navigation state.
struct NavigationToken {
    char unused = 0;  // non-empty so every instance has its own address
};
// shared: the dialog and every copy of its navigation key hold the same identity.
using NavigationTokenPtr = std::shared_ptr<const NavigationToken>;

inline NavigationTokenPtr makeNavigationToken() { return std::make_shared<NavigationToken>(); }

}  // namespace zv
