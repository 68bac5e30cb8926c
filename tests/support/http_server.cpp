#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace veltmark::test {

HttpServer::HttpServer(const std::function<void(httplib::Server&)>& routes, int port) {
    routes(server_);
    // Binding also starts listening, so requests queue up before the thread runs.
    if (port == 0)
        port_ = server_.bind_to_any_port("127.0.0.1");
    else
        port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ < 0) throw std::runtime_error("HttpServer: could not bind a loopback port");
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        listen_ended_ = true;
    });
    // stop() does nothing until the loop runs: a server dropped before its
    // thread got going would otherwise listen for ever and never be joined.
    while (!server_.is_running() && !listen_ended_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_cv_.notify_all();
    server_.stop();
    thread_.join();
}

std::string HttpServer::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://" + host() + path;
}

void HttpServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    stopping_cv_.wait_for(lock, duration, [this] { return stopping_; });
}

int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("closed_port: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("closed_port: bind failed");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace veltmark::test
