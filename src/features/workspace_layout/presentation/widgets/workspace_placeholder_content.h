#pragma once

#include <QWidget>

namespace zv {

// Stands where the view of a feature that is not in this build yet belongs; says so plainly.
class WorkspacePlaceholderContent : public QWidget {
    Q_OBJECT
public:
    // objectName becomes "workspace-placeholder:" + viewName.
    WorkspacePlaceholderContent(const QString& title, const QString& viewName, QWidget* parent = nullptr);
};

}  // namespace zv
