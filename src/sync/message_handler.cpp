#include "sync/message_handler.h"

#include <spdlog/spdlog.h>

namespace veltmark {

MessageHandler::MessageHandler(ConnectionWrapper& connection, std::string owner)
    : connection_(connection), owner_(std::move(owner)) {}

void MessageHandler::bind_message(const std::string& command, Callback callback) {
    callbacks_[command] = std::move(callback);
}

void MessageHandler::handle_messages() {
    const std::optional<nlohmann::json> message = connection_.receive_message();
    if (!message) return;
    const nlohmann::json command =
        message->is_object() ? message->value("command", nlohmann::json()) : nlohmann::json();
    const auto callback =
        command.is_string() ? callbacks_.find(command.get<std::string>()) : callbacks_.end();
    if (callback == callbacks_.end()) {
        spdlog::error("MessageHandler: unknown command \"{}\" for object {}",
                      command.is_string() ? command.get<std::string>() : command.dump(), owner_);
        return;
    }
    callback->second(message->value("params", nlohmann::json()));
}

void MessageHandler::send_message(const std::string& command, const nlohmann::json& params) {
    connection_.progress({{"special_message", {{"command", command}, {"params", params}}}}, 0.0);
}

}  // namespace veltmark
