#pragma once

#include <exception>
#include <optional>
#include <vector>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyRepository;

// The steps the four mode changes share. A property error in any step is logged as
// "<operation> failed: <reason>" under the use case's tag, reported to the health guard, announced
// once with that operation and raised again, so a mode change stops at its first failed step. No
// range clamp and no completeness check here.
class BaseModeChangeUseCase {
public:
    const QString& tag() const { return context_.tag; }

protected:
    // What a step needs, copied into every running step so that it never depends on the use case;
    // the repository and the bus outlive every step.
    struct Context {
        PropertyRepository* repository;
        EventBus* bus;
        QString tag;
    };

    BaseModeChangeUseCase(PropertyRepository& repository, EventBus& eventBus, QString tag);

    const Context& context() const { return context_; }

    // Writes the value (with the flag, for a UVC write), announces it, re-reads the property and
    // announces the read.
    static QCoro::Task<void> setPropertyAndRefresh(Context context, PropertyOperationTarget target,
                                                   PropertyIdentifier id, int value, QString operation,
                                                   std::optional<int> modeFlag);
    // Reads all at once, announcing each success; fails with the first failure once all ended.
    static QCoro::Task<void> refreshPropertiesConcurrently(Context context, QString operation,
                                                           std::vector<PropertyIdentifier> ids,
                                                           PropertyOperationTarget target);
    // "set <label> mode", then "refresh <label> properties".
    static QCoro::Task<void> setModeAndRefreshProperties(Context context, QString label,
                                                         PropertyIdentifier modeId, int modeValue,
                                                         std::vector<PropertyIdentifier> ids,
                                                         PropertyOperationTarget target);

    // Reads the current value and writes it back with modeFlag (a UVC mode change), under operation.
    static QCoro::Task<void> rewriteWithMode(Context context, PropertyOperationTarget target,
                                             PropertyIdentifier id, int modeFlag, QString operation);

    // Logs, reports and announces a failure of the step operation on id when it is a property
    // error; then rethrows it whatever it is.
    [[noreturn]] static void failStep(const Context& context, const std::exception_ptr& failure,
                                      const QString& operation, PropertyIdentifier id,
                                      const PropertyOperationTarget& target);

private:
    Context context_;
};

}  // namespace zv
