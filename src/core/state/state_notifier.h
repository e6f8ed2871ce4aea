#pragma once

#include <functional>
#include <utility>

#include <QObject>

namespace zv {

// Untyped signal carrier so widgets can connect with Qt's own machinery.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// Holds an immutable value-type state; listeners hear about real changes only.
template <class State>
class StateNotifier : public NotifierBase {
public:
    using Listener = std::function<void(const State& previous, const State& next)>;

    explicit StateNotifier(State initial, QObject* parent = nullptr)
        : NotifierBase(parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

    // The returned connection lives until disconnected or either side dies.
    QMetaObject::Connection listen(QObject* context, Listener listener) {
        return connect(this, &NotifierBase::changed, context,
                       [this, l = std::move(listener)] { l(previous_, state_); });
    }

protected:
    void setState(State next) {
        if (next == state_) return;
        replaceState(std::move(next));
    }
    void replaceState(State next) {
        previous_ = std::exchange(state_, std::move(next));
        emit changed();
    }

private:
    State state_;
    State previous_{state_};
};

// For states without value equality: every replacement is a change listeners hear about, even one
// by equal values.
template <class State>
class ReplacingStateNotifier : public StateNotifier<State> {
public:
    using StateNotifier<State>::StateNotifier;

protected:
    void setState(State next) { this->replaceState(std::move(next)); }
};

}  // namespace zv
