/*
 * Rethrows the captured error to learn its class, because an exception_ptr cannot be asked
 * directly. The pointer must hold an exception: rethrowing a null one is undefined behaviour.
 */
#include "features/simulation/grid/domain/utils/simulation_error_text.h"

#include <optional>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"

namespace zv {

QString simulationErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BralixException& e) {
        const std::optional<QString> cause = e.causeText();
        return cause ? e.toText() + QStringLiteral(" (cause: ") + *cause + QStringLiteral(")") : e.toText();
    } catch (...) {
        return errorText(error);
    }
}

}  // namespace zv
