#include "demo/tracker.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "demo/ports.h"

namespace veltmark::demo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Tracker::Tracker(fs::path folder, int port)
    : folder_(std::move(folder)), port_(port != 0 ? port : free_tcp_port()) {}

Tracker::~Tracker() {
    stop();
}

std::string Tracker::announce_url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/announce";
}

int Tracker::pid() const {
    return process_ ? process_->pid() : -1;
}

void Tracker::start(const std::vector<std::string>& info_hashes_hex) {
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0755);
    const fs::path whitelist = folder_ / "whitelist";
    {
        std::ofstream out(whitelist, std::ios::trunc);
        for (const auto& hash : info_hashes_hex) out << hash << '\n';
        if (!out) throw std::runtime_error("Tracker: cannot write " + whitelist.string());
    }
    ::chmod(whitelist.c_str(), 0644);

    process_ = platform::spawn({OPENTRACKER, "-i", "127.0.0.1", "-p", std::to_string(port_), "-P",
                                std::to_string(free_udp_port()), "-d", folder_.string(), "-w",
                                "whitelist"});
    for (int i = 0; i < 250 && !tcp_port_accepts(port_); ++i) {
        if (process_->poll()) break;
        std::this_thread::sleep_for(20ms);
    }
    if (!tcp_port_accepts(port_)) {
        stop();
        throw std::runtime_error("Tracker: opentracker does not listen on port " +
                                 std::to_string(port_));
    }
}

void Tracker::stop() {
    if (!process_) return;
    if (!process_->returncode()) {
        ::kill(process_->pid(), SIGTERM);
        if (!process_->poll(5000)) {
            ::kill(process_->pid(), SIGKILL);
            process_->wait();
        }
    }
    process_.reset();
}

}  // namespace veltmark::demo
