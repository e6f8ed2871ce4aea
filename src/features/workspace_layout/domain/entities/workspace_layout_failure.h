/*
 * Gives the panel move its own error types, so a caller can catch one kind or all of them through
 * the shared base. Each leaf fixes its message in its constructor and supplies its type name, and
 * the base joins the two into the text.
 */
#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// Base of the failures of board construction and panel moves; text form "<Type>: <message>".
class WorkspaceLayoutFailure : public AppError {
public:
    using AppError::AppError;
    virtual QString typeName() const = 0;
    QString toText() const override { return typeName() + QStringLiteral(": ") + message(); }
};

// Thrown when a panel id turns up twice over both columns together, even if it stands once in
// each.
class DuplicateWorkspacePanelFailure : public WorkspaceLayoutFailure {
public:
    DuplicateWorkspacePanelFailure()
        : WorkspaceLayoutFailure(QStringLiteral("A workspace panel can appear at most once on a board.")) {}
    QString typeName() const override { return QStringLiteral("DuplicateWorkspacePanelFailure"); }
};

class WorkspaceSourcePanelNotFoundFailure : public WorkspaceLayoutFailure {
public:
    WorkspaceSourcePanelNotFoundFailure()
        : WorkspaceLayoutFailure(QStringLiteral("The source panel does not exist on the workspace board.")) {}
    QString typeName() const override { return QStringLiteral("WorkspaceSourcePanelNotFoundFailure"); }
};

// Arises only for a drop before an anchor; an anchor that stands in the other column counts as
// missing too.
class WorkspaceAnchorPanelNotFoundFailure : public WorkspaceLayoutFailure {
public:
    WorkspaceAnchorPanelNotFoundFailure()
        : WorkspaceLayoutFailure(QStringLiteral("The anchor panel does not exist in the requested column.")) {
    }
    QString typeName() const override { return QStringLiteral("WorkspaceAnchorPanelNotFoundFailure"); }
};

}  // namespace zv
