#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;

// Stand-in body for a view whose subsystem is not built yet; says so on screen.
class PlaceholderPanel : public QWidget {
    Q_OBJECT
public:
    PlaceholderPanel(const QString& what, const QString& note, QWidget* parent = nullptr);
};

// A pass-through wrapper standing in for a listener of a subsystem not built yet: shows its
// child unchanged and adds no behaviour.
class PassThroughListenerPlaceholder : public QWidget {
    Q_OBJECT
public:
    PassThroughListenerPlaceholder(const QString& name, QWidget* child, QWidget* parent = nullptr);
};

}  // namespace zv
