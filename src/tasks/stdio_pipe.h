#pragma once
// The child's end of a background task's pipe: commands arrive as JSON lines on
// standard input, messages leave as JSON lines on standard output.
#include <istream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "tasks/message_pipe.h"

namespace veltmark {

// Command lines are read on a thread of their own into a queue, so try_receive
// never waits. The end of the input means that no more commands will come: the
// pipe stays usable for sending and try_receive reports "empty", not "closed".
// Only a read error closes the receiving side. A line that is not a JSON object
// is logged and skipped. A failed write returns false; the process must ignore
// the broken-pipe signal for a write to a vanished reader to fail that way.
class StdioPipe : public MessagePipe {
  public:
    StdioPipe(std::istream& in, std::ostream& out);
    // Joins the reader; on std::cin, which may never end, the reader is left to
    // the process's exit instead.
    ~StdioPipe() override;
    StdioPipe(const StdioPipe&) = delete;
    StdioPipe& operator=(const StdioPipe&) = delete;

    bool send(const nlohmann::json& message) override;
    Received try_receive() override;

  private:
    struct Inbox;
    std::shared_ptr<Inbox> inbox_;
    std::ostream& out_;
    std::mutex out_mutex_;
    bool out_broken_ = false;
    std::thread reader_;
    bool detach_reader_;
};

}  // namespace veltmark
