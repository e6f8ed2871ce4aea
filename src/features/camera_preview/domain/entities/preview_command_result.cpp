/*
 * Turns a command's outcome into its one display text, testing the kinds in turn; the last get
 * relies on there being just three.
 */
#include "features/camera_preview/domain/entities/preview_command_result.h"

namespace zv {

QString previewCommandText(const PreviewCommandResult& r) {
    if (const auto* s = std::get_if<PreviewCommandSucceeded>(&r)) return s->message;
    if (const auto* f = std::get_if<PreviewCommandFailed>(&r)) return f->message;
    return std::get<PreviewCommandIgnored>(r).reason;
}

}  // namespace zv
