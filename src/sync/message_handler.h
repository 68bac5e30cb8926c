#pragma once
// Questions to the user interface and the answers that come back, over a
// background task's pipe. A question is a progress message whose data holds
// {"special_message": {"command", "params"}}; an answer is a command record
// {"command", "params"} handed to the callback bound to its name.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tasks/connection_wrapper.h"

namespace veltmark {

class MessageHandler {
  public:
    // Receives the command's "params", null when it has none.
    using Callback = std::function<void(const nlohmann::json& params)>;

    // owner names the object that handles the commands in log lines.
    MessageHandler(ConnectionWrapper& connection, std::string owner);

    // Binding a command again replaces its callback.
    void bind_message(const std::string& command, Callback callback);

    // Takes at most one incoming command, without waiting, and calls its
    // callback. A command with no callback is logged and dropped.
    void handle_messages();

    // Sends one question, with percentage 0.
    void send_message(const std::string& command, const nlohmann::json& params = nullptr);

  private:
    ConnectionWrapper& connection_;
    std::string owner_;
    std::map<std::string, Callback> callbacks_;
};

}  // namespace veltmark
