#pragma once
// One end of a duplex pipe that carries JSON messages between a background
// task and the UI thread. Process mode speaks JSON lines over standard input
// and output; thread mode uses two in-memory queues.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace veltmark {

enum class ReceiveStatus { message, empty, closed };

struct Received {
    ReceiveStatus status = ReceiveStatus::empty;
    nlohmann::json message;
};

class MessagePipe {
  public:
    virtual ~MessagePipe() = default;
    // Sends one message; false when the other end is gone.
    virtual bool send(const nlohmann::json& message) = 0;
    // The next message without waiting.
    virtual Received try_receive() = 0;
};

// Two connected in-memory ends, for thread mode and tests.
std::pair<std::shared_ptr<MessagePipe>, std::shared_ptr<MessagePipe>> make_queue_pipe();

}  // namespace veltmark
