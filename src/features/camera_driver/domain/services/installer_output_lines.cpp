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
            // Breaking before a continuation byte would split a character between two lines; a run of
            // them longer than any character is broken all the same.
            const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
            if (partial_.size() >= kMaxLineBytes && (!continuation || partial_.size() >= kMaxLineBytes + 3))
                deliver();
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
