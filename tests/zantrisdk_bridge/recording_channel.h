#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QString>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "support/test_support.h"
#include "zantrisdk/zantrisdk_channel.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

using embedder::EncodableList;
using embedder::EncodableMap;
using embedder::EncodableValue;

// A literal 0 would convert to a null text pointer; spell int answers out.
inline EncodableValue i32(int v) { return EncodableValue(static_cast<int32_t>(v)); }

// Records every request and answers it later from the event loop, as the plug-in host does.
// Answers come from `answers` (null when absent) or from a per-method script that may also make
// native-side calls before the answer goes out.
class RecordingChannel final : public ZantrisdkChannel {
public:
    struct Request {
        QString method;
        EncodableValue arguments;
    };
    using Script = std::function<EncodableValue(const EncodableValue& arguments)>;

    std::vector<Request> requests;
    std::map<QString, EncodableValue> answers;
    std::map<QString, Script> scripts;
    int answered = 0;

    QCoro::Task<EncodableValue> invoke(QString method, EncodableValue arguments) override {
        requests.push_back({method, arguments});
        EncodableValue answer;
        std::exception_ptr failure;
        try {
            if (auto it = scripts.find(method); it != scripts.end()) {
                answer = it->second(arguments);
            } else if (auto a = answers.find(method); a != answers.end()) {
                answer = a->second;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        co_await delay(0);
        ++answered;
        if (failure) std::rethrow_exception(failure);
        co_return answer;
    }

    void setCallHandler(CallHandler handler) override { handler_ = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // A call from the native side.
    EncodableValue deliver(const std::string& method, EncodableValue arguments) {
        return handler_(embedder::MethodCall(method, std::move(arguments)));
    }

private:
    CallHandler handler_;
};

// A started task whose end the test can observe while driving the event loop.
struct Observed {
    bool done = false;
    std::exception_ptr error;
    QString errorText() const { return zv::errorText(error); }
};

inline std::shared_ptr<Observed> observe(QCoro::Task<> task) {
    auto o = std::make_shared<Observed>();
    [](QCoro::Task<> t, std::shared_ptr<Observed> obs) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            obs->error = std::current_exception();
        }
        obs->done = true;
    }(std::move(task), o);
    return o;
}

template <class T>
QCoro::Task<> storeInto(QCoro::Task<T> task, T* out) {
    *out = co_await std::move(task);
}

// The text form of whatever a call ended with: its result, or the error's text form.
template <class T>
QString outcomeOf(QCoro::Task<T>&& task, const std::function<QString(const T&)>& show) {
    try {
        return show(await(std::move(task)));
    } catch (const std::exception& e) {
        return zv::errorText(e);
    }
}

inline QString outcomeOf(QCoro::Task<>&& task) {
    try {
        await(std::move(task));
        return QStringLiteral("ok");
    } catch (const std::exception& e) {
        return zv::errorText(e);
    }
}

}  // namespace zv::test
