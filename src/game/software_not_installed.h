#pragma once
// The failure family for companion software that cannot be found. The message,
// when there is one, is meant for the player.
#include <stdexcept>
#include <string>

namespace veltmark {

class SoftwareNotInstalled : public std::runtime_error {
  public:
    explicit SoftwareNotInstalled(const std::string& message = "") : std::runtime_error(message) {}
};

}  // namespace veltmark
