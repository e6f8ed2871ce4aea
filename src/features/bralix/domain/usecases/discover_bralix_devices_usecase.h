#pragma once

#include <functional>

#include <QList>

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;
class BralixRepository;

// One discovery scan (the repository listens 5 s for answers).
class DiscoverBralixDevicesUseCase {
public:
    explicit DiscoverBralixDevicesUseCase(BralixRepository& repository);

    // onFound hears of each camera as soon as it answers.
    QCoro::Task<QList<BralixEntity>> operator()(std::function<void(const BralixEntity&)> onFound = {}) const;
    // Every scan still listening answers now with what it heard so far.
    void endScans() const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
