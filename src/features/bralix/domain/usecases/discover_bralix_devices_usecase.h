#pragma once

#include <QList>

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;
class BralixRepository;

// One discovery scan (the repository listens 5 s for answers).
class DiscoverBralixDevicesUseCase {
public:
    explicit DiscoverBralixDevicesUseCase(BralixRepository& repository);

    QCoro::Task<QList<BralixEntity>> operator()() const;
    // Every scan still listening answers now with what it heard so far.
    void endScans() const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
