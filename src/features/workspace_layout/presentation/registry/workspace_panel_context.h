#pragma once

namespace zv {

// What panel titles, contents and availability depend on.
struct WorkspacePanelContext {
    bool isBralixCamera = false;
    bool isDeveloperMode = false;
    friend bool operator==(const WorkspacePanelContext&, const WorkspacePanelContext&) = default;
};

}  // namespace zv
