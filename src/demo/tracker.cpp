/*
 * Runs opentracker as a child process for a Tracker, taking it from a whitelist file to a
 * listening port and back to a reaped process. The constructor fixes the port, choosing a free one
 * when given 0, so announce_url works before start. start writes the info-hashes one per line into
 * folder/whitelist, spawns the program and polls the port until it accepts connections. stop and
 * the destructor end the child and reap it; process_ holds the child from start until stop.
 */
#include "demo/tracker.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "demo/ports.h"
#include "platform/process_info.h"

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
    // opentracker changes root to the folder and reads the list as another user.
    fs::permissions(folder_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const fs::path whitelist = folder_ / "whitelist";
    {
        std::ofstream out(whitelist, std::ios::trunc);
        for (const auto& hash : info_hashes_hex) out << hash << '\n';
        if (!out) throw std::runtime_error("Tracker: cannot write " + whitelist.string());
    }
    fs::permissions(whitelist,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::replace);

    process_ = platform::spawn({OPENTRACKER, "-i", "127.0.0.1", "-p", std::to_string(port_), "-P",
                                std::to_string(free_udp_port()), "-d", folder_.string(), "-w",
                                "whitelist"});
    // Makes up to 250 tries 20 ms apart, about five seconds in all. The loop ends early once poll
    // reports that the child has ended.
    for (int i = 0; i < 250 && !tcp_port_accepts(port_); ++i) {
        if (process_->poll()) break;
        std::this_thread::sleep_for(20ms);
    }
    // Checked once more, so that both an early exit and the time-out end in the error, with stop
    // reaping the child first.
    if (!tcp_port_accepts(port_)) {
        stop();
        throw std::runtime_error("Tracker: opentracker does not listen on port " +
                                 std::to_string(port_));
    }
}

void Tracker::stop() {
    if (!process_) return;
    // A child whose return code is already known needs neither a signal nor a wait, only the reset
    // below.
    if (!process_->returncode()) {
        try {
            platform::ask_process_to_end(process_->pid());
        } catch (const std::system_error&) {
            // Gone already, or deaf to the request: the kill below settles it.
        }
        // Gives the child five seconds to end after the request before it is killed and waited
        // for.
        if (!process_->poll(5000)) {
            try {
                platform::kill_process(process_->pid());
            } catch (const std::system_error&) {
            }
            process_->wait();
        }
    }
    process_.reset();
}

}  // namespace veltmark::demo
