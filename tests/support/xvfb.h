#pragma once
// A virtual X display of the test's own (Xvfb), for windows that must really
// be shown. Stopped with the object.
#include <string>

namespace veltmark::test {

class Xvfb {
  public:
    // Throws std::runtime_error when Xvfb is missing or does not start.
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // The names of the windows on the display (xwininfo -tree).
    std::string window_names() const;

    static bool available();

  private:
    int pid_ = -1;
    std::string display_;
};

}  // namespace veltmark::test
