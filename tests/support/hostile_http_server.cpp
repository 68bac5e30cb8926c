/*
 * Runs an HTTP/1.1 server with blocking sockets on a kernel-chosen loopback port. One acceptor
 * thread polls the listener and starts a thread for each connection. That thread reads the request
 * head, counts the path, looks up its Reply and sends it with an optional delay, a pause before
 * each byte or endless repetition. Every wait polls in steps of at most 20 ms and checks
 * stopping_, so the destructor can end all threads promptly. Sends that fail while the server is
 * still running are counted as abandoned.
 */
#include "support/hostile_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

namespace veltmark::test {

namespace {

using namespace std::chrono_literals;

// Deflates inflated_bytes zeros fed 1 MiB at a time: for 3 MiB the outer loop runs three times,
// the last with Z_FINISH, and 0 bytes gives one Z_FINISH pass that yields an empty gzip stream.
std::string gzip_of_zeros(std::size_t inflated_bytes) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip_bomb: deflateInit2 failed");
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::string buffer(1 << 16, '\0');
    std::size_t left = inflated_bytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(now);
        // The output is drained for as long as deflate fills the whole 64 KiB buffer; room left
        // over means it has taken all the input given so far.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

}  // namespace

HostileHttpServer::Reply HostileHttpServer::trickle(std::string body,
                                                    std::chrono::milliseconds pause) {
    Reply r;
    // Content-Length announces the whole body, which serve then sends one byte after each pause.
    r.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Length", std::to_string(body.size())}};
    r.body = std::move(body);
    r.byte_pause = pause;
    return r;
}

HostileHttpServer::Reply HostileHttpServer::endless(std::string chunk) {
    Reply r;
    // There is no Content-Length: serve repeats chunk until a send fails or the server stops.
    r.headers = {{"Content-Type", "application/octet-stream"}};
    r.body = std::move(chunk);
    r.endless = true;
    return r;
}

HostileHttpServer::Reply HostileHttpServer::gzip_bomb(std::size_t inflated_bytes) {
    Reply r;
    r.body = gzip_of_zeros(inflated_bytes);
    // Content-Length is the compressed size; only inflating the body shows inflated_bytes.
    r.headers = {{"Content-Type", "application/json"},
                 {"Content-Encoding", "gzip"},
                 {"Content-Length", std::to_string(r.body.size())}};
    return r;
}

HostileHttpServer::Reply HostileHttpServer::redirect(const std::string& location,
                                                     std::chrono::milliseconds delay) {
    Reply r;
    r.status = 302;
    r.headers = {{"Location", location}, {"Content-Length", "0"}};
    r.delay = delay;
    return r;
}

HostileHttpServer::Reply HostileHttpServer::ok(std::string body, const std::string& content_type) {
    Reply r;
    r.headers = {{"Content-Type", content_type}, {"Content-Length", std::to_string(body.size())}};
    r.body = std::move(body);
    return r;
}

HostileHttpServer::HostileHttpServer(std::map<std::string, Reply> routes)
    : routes_(std::move(routes)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("HostileHttpServer: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // Binding port 0 lets the kernel choose the port, and getsockname reads the chosen port back
    // into addr.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("HostileHttpServer: could not listen on loopback");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

HostileHttpServer::~HostileHttpServer() {
    // stopping_ is set first so every polling loop notices it within about 20 ms; the acceptor is
    // joined before connections_ because it is the only thread that appends to that vector.
    stopping_ = true;
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listener_);
}

std::string HostileHttpServer::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string HostileHttpServer::url(const std::string& path) const {
    return "http://" + host() + path;
}

int HostileHttpServer::abandoned(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = abandoned_.find(path);
    return found == abandoned_.end() ? 0 : found->second;
}

int HostileHttpServer::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

void HostileHttpServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms poll timeout lets the loop see stopping_ even when no client connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

bool HostileHttpServer::send_all(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (stopping_) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // MSG_NOSIGNAL makes a peer's close show up as an error return instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

void HostileHttpServer::serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (stopping_) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // A connection that closes or fails before the end of the head gets no reply and is not
        // counted.
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path?query HTTP/1.1"
    const std::size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    // The query is dropped, so /a?b=1 is counted and routed as /a.
    path = path.substr(0, path.find('?'));
    {
        std::lock_guard lock(mutex_);
        // The count comes before routing, so unrouted paths are counted too.
        ++requests_[path];
    }
    auto found = routes_.find(path);
    // Unrouted paths get a 404 with a plain-text "not here" body.
    const Reply reply = found != routes_.end() ? found->second : ok("not here", "text/plain");
    const int status = found != routes_.end() ? reply.status : 404;

    // Pauses are cut short when the server stops.
    auto pause = [this](std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!stopping_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(duration, 10ms));
    };
    pause(reply.delay);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Hostile\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    // Connection: close marks the end of the connection as the end of the body, which is how an
    // endless reply without Content-Length ends.
    head += "Connection: close\r\n\r\n";
    if (!send_all(fd, head)) return;

    bool complete = true;
    // With byte_pause each byte follows one pause, so a 3-byte body at 100 ms takes about 300 ms
    // after the head.
    if (reply.byte_pause.count() > 0) {
        for (char c : reply.body) {
            pause(reply.byte_pause);
            if (!send_all(fd, std::string(1, c))) {
                complete = false;
                break;
            }
        }
    } else {
        complete = send_all(fd, reply.body);
        while (complete && reply.endless) complete = send_all(fd, reply.body);
    }
    // A send cut short by shutdown is not counted; only a send that failed while the server was
    // running is, such as when the client closes early.
    if (!complete && !stopping_) {
        std::lock_guard lock(mutex_);
        ++abandoned_[path];
    }
}

}  // namespace veltmark::test
