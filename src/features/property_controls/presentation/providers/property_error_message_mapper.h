#pragma once

#include <exception>

#include <QString>

namespace zv {

// The text a failed property operation shows: a property error's reason, else a generic plea.
struct PropertyErrorMessageMapper {
    QString map(const std::exception_ptr& failure) const;
};

}  // namespace zv
