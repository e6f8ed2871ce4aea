/*
 * Rethrows the stored failure to learn its type: a PropertyControlException yields its reason,
 * while a null pointer or another exception falls through to the generic text.
 */
#include "features/property_controls/presentation/providers/property_error_message_mapper.h"

#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

QString PropertyErrorMessageMapper::map(const std::exception_ptr& failure) const {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const PropertyControlException& e) {
        return e.reason();
    } catch (...) {
    }
    return QStringLiteral("Property operation failed. Please try again.");
}

}  // namespace zv
