#pragma once

#include <functional>

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace zv {

class ActionButton;
class ThemedTextButton;

// A row button of the File panel: left-aligned text of size 15 after a leading icon, no background.
ThemedTextButton* profileFileActionButton(const QString& text, const QString& icon, int width, int height,
                                          QWidget* parent);

// The File panel's profile actions share their button; the profile file dialogs share their look:
// a white rounded panel with the theme's accent border, dark text, and a title row with a close
// button at its right.
inline const QColor kProfileDialogInk(0x22, 0x22, 0x22);

void paintProfileDialogFrame(QWidget* panel);
QLabel* profileDialogLabel(const QString& text, int pixelSize, bool bold, QWidget* parent);
// The title row; the close button calls onClose.
QHBoxLayout* profileDialogTitleRow(const QString& title, const QString& objectPrefix,
                                   std::function<void()> onClose, QWidget* panel, ActionButton** closeButton);

}  // namespace zv
