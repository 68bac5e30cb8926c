/*
 * Implements the stream-based pipe. A reader thread parses each non-blank input line as a JSON
 * object into a shared, mutex-guarded Inbox, and try_receive only pops from that Inbox, so a task
 * polling for commands never blocks on input. send writes one compact JSON line per message under
 * its own mutex and flushes it. After a failed write, every later send fails at once.
 */
#include "tasks/stdio_pipe.h"

#include <spdlog/spdlog.h>

#include <deque>
#include <iostream>
#include <string>

#include "json/json_reader.h"

namespace veltmark {

namespace {

// Caps how much of a rejected line is copied into the log; for example, a 500-character line is
// logged as its first 200 characters followed by "...".
constexpr size_t SHOWN_LINE_LENGTH = 200;

std::string shortened(const std::string& line) {
    if (line.size() <= SHOWN_LINE_LENGTH) return line;
    return line.substr(0, SHOWN_LINE_LENGTH) + "...";
}

}  // namespace

struct StdioPipe::Inbox {
    std::mutex mutex;
    std::deque<nlohmann::json> messages;
    bool read_failed = false;

    void read_lines(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) {
            // A trailing carriage return is removed so that CRLF input parses the same as LF
            // input.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            auto message = try_read_json(line, MESSAGE_LIMITS);
            if (!message || !message->is_object()) {
                spdlog::error("StdioPipe: Skipping an input line that is not a JSON object: {}",
                              shortened(line));
                continue;
            }
            std::lock_guard lock(mutex);
            messages.push_back(std::move(*message));
        }
        // End of input leaves read_failed false, so try_receive keeps reporting empty. Only a bad
        // stream closes the receiving side.
        std::lock_guard lock(mutex);
        read_failed = in.bad();
        if (read_failed) spdlog::error("StdioPipe: Reading the commands failed");
    }
};

StdioPipe::StdioPipe(std::istream& in, std::ostream& out)
    : inbox_(std::make_shared<Inbox>()), out_(out), detach_reader_(&in == &std::cin) {
    // A tied stream would flush the output from the reader thread.
    in.tie(nullptr);
    // The lambda holds its own shared_ptr to the inbox, so a detached reader never outlives the
    // queue it writes to.
    reader_ = std::thread([inbox = inbox_, &in] { inbox->read_lines(in); });
}

StdioPipe::~StdioPipe() {
    if (detach_reader_)
        reader_.detach();
    else
        reader_.join();
}

bool StdioPipe::send(const nlohmann::json& message) {
    const std::string line = message.dump() + "\n";
    std::lock_guard lock(out_mutex_);
    if (out_broken_) return false;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    // Once a write fails, out_broken_ stays set and later calls return false without writing.
    out_broken_ = !out_.good();
    return !out_broken_;
}

Received StdioPipe::try_receive() {
    std::lock_guard lock(inbox_->mutex);
    if (!inbox_->messages.empty()) {
        Received r{ReceiveStatus::message, std::move(inbox_->messages.front())};
        inbox_->messages.pop_front();
        return r;
    }
    return {inbox_->read_failed ? ReceiveStatus::closed : ReceiveStatus::empty, nullptr};
}

}  // namespace veltmark
