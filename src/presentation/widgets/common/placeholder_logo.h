#pragma once

class QWidget;

namespace zv {

// Stands in for the configured branding logo until that exists: a dashed label.
QWidget* createPlaceholderLogo(QWidget* parent = nullptr);

}  // namespace zv
