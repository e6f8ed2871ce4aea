/*
 * Holds one of three states in two optionals: neither set means loading, value_ set means a value,
 * error_ set means a failure. Instances come from the three factories, and none of these sets
 * both, so the three queries never contradict each other.
 */
#pragma once

#include <optional>
#include <utility>

#include <QString>

namespace zv {

// The value of an asynchronous provider: loading, a value, or the failure's display text.
template <class T>
class SimulationAsyncValue {
public:
    static SimulationAsyncValue loading() { return SimulationAsyncValue{}; }
    static SimulationAsyncValue data(T value) {
        SimulationAsyncValue v;
        v.value_ = std::move(value);
        return v;
    }
    static SimulationAsyncValue error(QString message) {
        SimulationAsyncValue v;
        v.error_ = std::move(message);
        return v;
    }

    bool isLoading() const { return !value_ && !error_; }
    bool hasValue() const { return value_.has_value(); }
    bool hasError() const { return error_.has_value(); }
    // Only with a value.
    const T& value() const { return *value_; }
    const std::optional<T>& valueOrNone() const { return value_; }
    const std::optional<QString>& error() const { return error_; }

    // Compares both optionals, so two loading values are equal; T needs an equality operator for
    // it.
    friend bool operator==(const SimulationAsyncValue&, const SimulationAsyncValue&) = default;

private:
    SimulationAsyncValue() = default;

    std::optional<T> value_{};
    std::optional<QString> error_{};
};

}  // namespace zv
