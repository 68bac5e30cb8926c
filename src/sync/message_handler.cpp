/*
 * Carries questions and answers between a background task and the user interface over a
 * ConnectionWrapper. send_message wraps a command into a progress payload that special_message_of
 * unpacks on the other side. ask sends a question and polls the pipe until the named answer
 * arrives. Commands that arrive meanwhile go into set_aside_, which handle_messages empties before
 * it reads the pipe again, so their order is kept.
 */
#include "sync/message_handler.h"

#include <spdlog/spdlog.h>

#include <thread>

#include "tasks/message_names.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

// A non-object message, or one without a command, gives null, which matches neither a bound
// callback nor an awaited answer.
json command_of(const json& message) {
    return message.is_object() ? message.value(message::COMMAND, json()) : json();
}

}  // namespace

std::optional<SpecialMessage> special_message_of(const json& progress) {
    if (!progress.is_object()) return std::nullopt;
    const auto special = progress.find(SPECIAL_MESSAGE);
    // Any malformed shape gives nothing instead of throwing; a missing "params" becomes null.
    if (special == progress.end() || !special->is_object()) return std::nullopt;
    const json command = special->value("command", json());
    if (!command.is_string()) return std::nullopt;
    return SpecialMessage{command.get<std::string>(), special->value("params", json())};
}

MessageHandler::MessageHandler(ConnectionWrapper& connection, std::string owner)
    : connection_(connection), owner_(std::move(owner)) {}

void MessageHandler::bind_message(const std::string& command, Callback callback) {
    callbacks_[command] = std::move(callback);
}

void MessageHandler::handle_messages() {
    std::optional<json> message;
    // Set-aside commands arrived before anything still in the pipe, so they are handled first.
    if (!set_aside_.empty()) {
        message = std::move(set_aside_.front());
        set_aside_.pop_front();
    } else {
        message = connection_.receive_message();
    }
    if (!message) return;
    const json command = command_of(*message);
    const auto callback =
        command.is_string() ? callbacks_.find(command.get<std::string>()) : callbacks_.end();
    if (callback == callbacks_.end()) {
        spdlog::error("MessageHandler: unknown command \"{}\" for object {}",
                      command.is_string() ? command.get<std::string>() : command.dump(), owner_);
        return;
    }
    callback->second(message->value(message::PARAMS, json()));
}

void MessageHandler::send_message(const std::string& command, const json& params) {
    connection_.progress({{SPECIAL_MESSAGE, {{"command", command}, {"params", params}}}}, 0.0);
}

std::optional<json> MessageHandler::ask(const std::string& question, const json& params,
                                        const std::string& answer) {
    send_message(question, params);
    while (true) {
        while (auto message = connection_.receive_message()) {
            const json command = command_of(*message);
            // Comparing the JSON value with the string is false for any non-string command.
            if (command == answer) return message->value(message::PARAMS, json());
            // A terminate is set aside before returning, so handle_messages still acts on it
            // later.
            set_aside_.push_back(std::move(*message));
            if (command == message::TERMINATE) {
                spdlog::info("MessageHandler: {}: Termination requested while asking {}", owner_,
                             question);
                return std::nullopt;
            }
        }
        // Without a parent nobody will ever answer: the pipe tells.
        connection_.ping();
        // A ping is needed before broken_pipe can tell whether the parent has gone.
        if (connection_.broken_pipe()) {
            spdlog::error("MessageHandler: {}: Nobody is left to answer {}", owner_, question);
            return std::nullopt;
        }
        // Sleeps only once the pipe is empty, so a burst of messages is drained without delay.
        std::this_thread::sleep_for(ASK_INTERVAL);
    }
}

}  // namespace veltmark
