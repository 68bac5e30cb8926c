#pragma once
// Questions to the user interface and the answers that come back, over a
// background task's pipe. A question is a progress message whose data holds
// {"special_message": {"command", "params"}}; an answer is a command record
// {"command", "params"} handed to the callback bound to its name.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tasks/connection_wrapper.h"

namespace veltmark {

// The member of a progress payload that carries a question.
inline constexpr const char* SPECIAL_MESSAGE = "special_message";

// A question as the user interface receives it.
struct SpecialMessage {
    std::string command;
    nlohmann::json params;
};
// The question in a progress payload, if it holds one.
std::optional<SpecialMessage> special_message_of(const nlohmann::json& progress);

class MessageHandler {
  public:
    // Receives the command's "params", null when it has none.
    using Callback = std::function<void(const nlohmann::json& params)>;

    // How often ask() looks at the pipe.
    static constexpr std::chrono::milliseconds ASK_INTERVAL{100};

    // owner names the object that handles the commands in log lines.
    MessageHandler(ConnectionWrapper& connection, std::string owner);

    // Binding a command again replaces its callback.
    void bind_message(const std::string& command, Callback callback);

    // Takes at most one incoming command, without waiting, and calls its
    // callback; commands that ask() set aside come first. A command with no
    // callback is logged and dropped.
    void handle_messages();

    // Sends one question, with percentage 0.
    void send_message(const std::string& command, const nlohmann::json& params = nullptr);

    // Sends the question and waits, keeping the pipe alive, for the command
    // named answer: its "params" (null when it has none). Other commands that
    // arrive meanwhile are set aside, in order, for handle_messages. Nothing
    // when "terminate" arrives (also set aside) or the user interface is gone.
    std::optional<nlohmann::json> ask(const std::string& question, const nlohmann::json& params,
                                      const std::string& answer);

  private:
    ConnectionWrapper& connection_;
    std::string owner_;
    std::map<std::string, Callback> callbacks_;
    std::deque<nlohmann::json> set_aside_;
};

}  // namespace veltmark
