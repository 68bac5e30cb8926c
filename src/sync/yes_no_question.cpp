/*
 * Converts the yes/no question and its answer to and from JSON, and asks the question through a
 * MessageHandler, reading the answer's params as a YesNoAnswer.
 */
#include "sync/yes_no_question.h"

#include <spdlog/spdlog.h>

namespace veltmark {

void to_json(nlohmann::json& j, const YesNoQuestion& question) {
    j = {{"text", question.text}, {"title", question.title}};
}

void from_json(const nlohmann::json& j, YesNoQuestion& question) {
    // at throws when a key is missing, and get throws on a wrong type.
    question.text = j.at("text").get<std::string>();
    question.title = j.at("title").get<std::string>();
}

void to_json(nlohmann::json& j, const YesNoAnswer& answer) {
    j = {{"yes", answer.yes}};
}

void from_json(const nlohmann::json& j, YesNoAnswer& answer) {
    answer.yes = j.at("yes").get<bool>();
}

bool ask_yes_no(MessageHandler& messages, const YesNoQuestion& question) {
    const auto answer = messages.ask(YES_NO_QUESTION, question, YES_NO_ANSWER);
    // An empty result from ask counts as no.
    if (!answer) return false;
    // An answer without a boolean "yes" throws here.
    const bool yes = answer->get<YesNoAnswer>().yes;
    spdlog::info("MessageHandler: The player answered {} to: {}", yes ? "yes" : "no",
                 question.title);
    return yes;
}

}  // namespace veltmark
