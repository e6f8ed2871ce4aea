#include "features/camera_driver/domain/services/installer_output_lines.h"

#include <utility>

namespace zv {

// Line ends are found in the bytes: in UTF-8 a CR or LF byte is never part of another character.
void InstallerOutputLines::feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            if (!afterCarriageReturn_) deliver();
            afterCarriageReturn_ = false;
        } else if (c == '\r') {
            deliver();
            afterCarriageReturn_ = true;
        } else {
            partial_ += c;
            afterCarriageReturn_ = false;
        }
    }
}

void InstallerOutputLines::finish() {
    if (!partial_.isEmpty()) deliver();
    afterCarriageReturn_ = false;
}

void InstallerOutputLines::deliver() { onLine_(QString::fromUtf8(std::exchange(partial_, QByteArray()))); }

}  // namespace zv
