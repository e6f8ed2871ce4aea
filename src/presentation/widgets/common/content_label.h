#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zv {

// A plain-text label in the theme's content style (form captions and state texts of the panels).
QLabel* createContentLabel(const QString& text, QWidget* parent, const char* objectName = nullptr);

}  // namespace zv
