#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

namespace zv::test {

// A port of a loopback address (IPv4) where nobody listens: a connection to it is refused at once.
// The port stays bound, never listening, for the rest of the program, so that neither a server of
// another test nor a client's own end of a connection takes it meanwhile. 0 when it cannot be had.
inline quint16 closedLoopbackPort(const char* address = "127.0.0.1") {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) return 0;
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held < 0) return 0;
    socklen_t len = sizeof addr;
    if (::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(held, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(held);
        return 0;
    }
    return ntohs(addr.sin_port);
}

}  // namespace zv::test
