# Sourced by every stand-in: records the call and knows the board.
zv_stub_log() {
    if [ -n "${ZV_STUB_LOG:-}" ]; then
        printf '%s\n' "$*" >> "$ZV_STUB_LOG"
    fi
}
ZV_BOARD="${ZV_STUB_BOARD:-desktop}"
