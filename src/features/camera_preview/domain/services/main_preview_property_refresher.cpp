/*
 * Runs the linked refresh, or a coroutine that ends at once when none is linked.
 */
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"

namespace zv {

namespace {

QCoro::Task<void> nothingToRefresh() { co_return; }

}  // namespace

QCoro::Task<void> MainPreviewPropertyRefresher::refresh() const {
    return refresh_ ? refresh_() : nothingToRefresh();
}

}  // namespace zv
