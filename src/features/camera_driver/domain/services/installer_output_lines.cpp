#include "features/camera_driver/domain/services/installer_output_lines.h"

#include <utility>

namespace zv {

void InstallerOutputLines::feed(const QByteArray& bytes) {
    const QString text = decoder_.decode(bytes);
    for (const QChar c : text) {
        if (c == u'\n') {
            if (!afterCarriageReturn_) onLine_(std::exchange(partial_, QString()));
            afterCarriageReturn_ = false;
        } else if (c == u'\r') {
            onLine_(std::exchange(partial_, QString()));
            afterCarriageReturn_ = true;
        } else {
            partial_ += c;
            afterCarriageReturn_ = false;
        }
    }
}

void InstallerOutputLines::finish() {
    if (!partial_.isEmpty()) onLine_(std::exchange(partial_, QString()));
    afterCarriageReturn_ = false;
}

}  // namespace zv
