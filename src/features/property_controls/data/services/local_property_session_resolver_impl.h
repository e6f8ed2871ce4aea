/*
 * Declares the resolver that checks a target against the store's current main session at every
 * call.
 */
#pragma once

#include "features/property_controls/domain/services/local_property_session_resolver.h"

namespace zv {

class LocalCameraMainSessionStore;

class LocalPropertySessionResolverImpl final : public LocalPropertySessionResolver {
public:
    explicit LocalPropertySessionResolverImpl(const LocalCameraMainSessionStore& store);

    LocalCameraSession resolve(const PropertyOperationTarget& target) const override;

private:
    // Held by reference: the store must outlive the resolver.
    const LocalCameraMainSessionStore& store_;
};

}  // namespace zv
