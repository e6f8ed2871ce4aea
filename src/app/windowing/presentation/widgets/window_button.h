#pragma once

#include <functional>

#include <QString>

class QAbstractButton;
class QWidget;

namespace zv {

using WindowButtonAction = std::function<void()>;

// One window button with the named SVG icon; without an action it is shown disabled.
QAbstractButton* makeWindowButton(const QString& svgName, WindowButtonAction action, QWidget* parent);

}  // namespace zv
