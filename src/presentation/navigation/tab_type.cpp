/*
 * Turns a tab into its fixed English label; a value outside the four enumerators falls past the
 * switch and gives a null QString.
 */
#include "presentation/navigation/tab_type.h"

namespace zv {

QString label(TabType tab) {
    switch (tab) {
        case TabType::settings:
            return QStringLiteral("Settings");
        case TabType::tools:
            return QStringLiteral("Tools");
        case TabType::simulation:
            return QStringLiteral("Simulation");
        case TabType::labs:
            return QStringLiteral("Labs (beta)");
    }
    return {};
}

}  // namespace zv
