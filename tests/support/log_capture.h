#pragma once
// Collects the lines logged through the process's logger while it lives.
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veltmark::test {

class LogCapture {
  public:
    explicit LogCapture(spdlog::level::level_enum level = spdlog::level::debug);
    ~LogCapture();

    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    std::string text() const;

  private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace veltmark::test
