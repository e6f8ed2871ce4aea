#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/services/http_client.h"
#include "features/bralix/data/dto/isp_setting_dto.h"
#include "features/bralix/data/dto/isp_setting_range_dto.h"
#include "features/bralix/data/dto/osp_profile_flag_dto.h"

namespace zv::test {

using Json = nlohmann::ordered_json;

// Results in one comparable text form: compact JSON, a number, or "done" for no result.
inline QString text(const Json& j) { return QString::fromStdString(j.dump()); }
inline QString text(const std::vector<Json>& list) { return text(Json(list)); }
inline QString text(int v) { return QString::number(v); }
inline QString text(const IspSettingDto& d) { return text(d.toJson()); }
inline QString text(const IspSettingRangeDto& d) { return text(d.toJson()); }
inline QString text(const OspProfileFlagDto& d) { return text(d.toJson()); }

template <class T>
QCoro::Task<QString> textOf(QCoro::Task<T> task) {
    T value = co_await std::move(task);
    co_return text(value);
}
inline QCoro::Task<QString> textOf(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return QStringLiteral("done");
}

// The failure f() throws, or nullptr.
inline std::exception_ptr failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <class E>
std::optional<E> as(const std::exception_ptr& p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// A model package the simulated camera accepts: manifest first, then the model and its labels.
QByteArray modelPackageZip();

}  // namespace zv::test
