/*
 * Gives gtest readable text for workspace ids and drop intents, and gives the tests short builders
 * for boards and intents.
 */
#pragma once

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "features/workspace_layout/domain/entities/workspace_board.h"
#include "features/workspace_layout/domain/entities/workspace_drop_intent.h"

namespace zv {

// These overloads stand in zv, beside the types they print, because gtest finds PrintTo by
// argument-dependent lookup; a failed comparison then shows names.
inline void PrintTo(WorkspacePanelId id, std::ostream* os) { *os << valueName(id).toStdString(); }
inline void PrintTo(WorkspaceColumnId id, std::ostream* os) { *os << valueName(id).toStdString(); }
inline void PrintTo(WorkspaceSurfaceId id, std::ostream* os) { *os << valueName(id).toStdString(); }
inline void PrintTo(const WorkspaceDropIntent& i, std::ostream* os) { *os << describe(i).toStdString(); }

}  // namespace zv

namespace zv::test {

using Ids = std::vector<WorkspacePanelId>;

// The board is const and shared, so a test can compare boards by instance.
inline WorkspaceBoardPtr board(Ids primary, Ids secondary) {
    return std::make_shared<const WorkspaceBoard>(std::move(primary), std::move(secondary));
}

inline WorkspaceDropIntent before(WorkspaceColumnId column, WorkspacePanelId anchor) {
    return WorkspaceDropBefore{column, anchor};
}

inline WorkspaceDropIntent atEnd(WorkspaceColumnId column) { return WorkspaceDropAtColumnEnd{column}; }

}  // namespace zv::test
