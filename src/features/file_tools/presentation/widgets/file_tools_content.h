#pragma once

#include <QWidget>

#include "core/di/provider_container.h"

namespace zv {

// The body of the workspace's "File" panel: the file actions in one left-aligned column, each
// 580 x 60. Every action decides for itself whether it is enabled; the panel only places them.
class FileToolsContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActionWidth = 580;
    static constexpr int kActionHeight = 60;

    explicit FileToolsContent(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace zv
