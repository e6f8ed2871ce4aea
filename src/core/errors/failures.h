#pragma once

#include <typeinfo>

#include "core/errors/app_errors.h"

namespace zv {

// A domain or use-case failure: a value compared by its kind and message; its text form is the
// message.
class Failure : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
    bool operator==(const Failure& other) const {
        return typeid(*this) == typeid(other) && message() == other.message();
    }
};

// A remote or device operation reported as one outcome.
class ServerFailure : public Failure {
public:
    using Failure::Failure;
};

// The host profile store and profile files.
class ProfileFailure : public Failure {
public:
    using Failure::Failure;
};

}  // namespace zv
