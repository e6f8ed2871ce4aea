#pragma once

#include <array>

#include <QString>

namespace zv {

enum class TabType { settings, tools, simulation, labs };

inline constexpr std::array<TabType, 4> allTabTypes{TabType::settings, TabType::tools, TabType::simulation,
                                                    TabType::labs};

// The tab's label, which is also its text form.
QString label(TabType tab);

}  // namespace zv
