#pragma once

#include <exception>

#include <QString>

namespace zv {

// An error's display text for a slot's failure: its own text, and for a network camera error the
// cause after it ("Failed to update Bralix stream format (cause: ... Connection refused)"), since
// the message alone does not say why.
QString simulationErrorText(const std::exception_ptr& error);

}  // namespace zv
