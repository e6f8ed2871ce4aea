#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "features/workspace_layout/domain/entities/workspace_panel_id.h"

namespace zv {

// An immutable set of panel ids that remembers insertion order; equality ignores order.
class WorkspacePanelIdSet {
public:
    WorkspacePanelIdSet() = default;
    WorkspacePanelIdSet(std::initializer_list<WorkspacePanelId> ids)
        : WorkspacePanelIdSet(std::vector(ids)) {}
    template <class Range>
    explicit WorkspacePanelIdSet(const Range& ids) {
        for (auto id : ids) {
            if (!contains(id)) ids_.push_back(id);
        }
    }

    bool contains(WorkspacePanelId id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
    bool isEmpty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }
    // Members in insertion order.
    const std::vector<WorkspacePanelId>& ordered() const { return ids_; }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }

    // A copy with the id removed when present, else added at the end.
    WorkspacePanelIdSet toggled(WorkspacePanelId id) const {
        WorkspacePanelIdSet next = *this;
        auto it = std::find(next.ids_.begin(), next.ids_.end(), id);
        if (it != next.ids_.end()) {
            next.ids_.erase(it);
        } else {
            next.ids_.push_back(id);
        }
        return next;
    }

    friend bool operator==(const WorkspacePanelIdSet& a, const WorkspacePanelIdSet& b) {
        if (a.ids_.size() != b.ids_.size()) return false;
        return std::all_of(a.ids_.begin(), a.ids_.end(), [&](WorkspacePanelId id) { return b.contains(id); });
    }

    // Independent of the order of members.
    std::size_t hash() const {
        std::size_t h = 0;
        for (auto id : ids_) h += qHash(id) + 0x51ed27u;
        return h;
    }

private:
    std::vector<WorkspacePanelId> ids_;
};

}  // namespace zv
