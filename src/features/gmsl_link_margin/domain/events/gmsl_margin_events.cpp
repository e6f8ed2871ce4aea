/*
 * Turns a failed task's stored exception into text, empty without one.
 */
#include "features/gmsl_link_margin/domain/events/gmsl_margin_events.h"

#include "core/errors/app_errors.h"

namespace zv {

QString GmslMarginTaskFailedEvent::errorText() const { return error ? zv::errorText(error) : QString(); }

}  // namespace zv
