/*
 * Swaps the process-wide default spdlog logger for one whose sink keeps each message's payload
 * text in memory, and puts the earlier logger back on destruction; readers take a copy of the
 * stored lines under the sink's own lock.
 */
#include "support/log_capture.h"

namespace veltmark::test {

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    mutable std::mutex read_mutex;

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // A lock separate from the base sink's own, because lines() takes this one too, so a copy
        // never races with a message being appended.
        std::lock_guard lock(read_mutex);
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture(spdlog::level::level_enum level) : sink_(std::make_shared<Sink>()) {
    previous_ = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_level(level);
    spdlog::set_default_logger(logger);
}

LogCapture::~LogCapture() {
    spdlog::set_default_logger(previous_);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(sink_->read_mutex);
    return sink_->lines;
}

bool LogCapture::contains(const std::string& fragment) const {
    for (const auto& l : lines())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

std::string LogCapture::text() const {
    std::string out;
    for (const auto& l : lines()) out += l + "\n";
    return out;
}

}  // namespace veltmark::test
