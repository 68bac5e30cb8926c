#pragma once
// A yes/no question that a task asks the player through its pipe: the
// question YES_NO_QUESTION (params: YesNoQuestion) goes out as a special
// message, the user interface answers with the command YES_NO_ANSWER (params:
// YesNoAnswer).
#include <nlohmann/json.hpp>
#include <string>

#include "sync/message_handler.h"

namespace veltmark {

inline constexpr const char* YES_NO_QUESTION = "yes_no_question";
inline constexpr const char* YES_NO_ANSWER = "yes_no_answer";

struct YesNoQuestion {
    std::string text;
    std::string title;
};
struct YesNoAnswer {
    bool yes = false;
};
void to_json(nlohmann::json& j, const YesNoQuestion& question);
void from_json(const nlohmann::json& j, YesNoQuestion& question);
void to_json(nlohmann::json& j, const YesNoAnswer& answer);
void from_json(const nlohmann::json& j, YesNoAnswer& answer);

// Asks and waits for the answer; false when the task is asked to terminate
// meanwhile or nobody is left to answer.
bool ask_yes_no(MessageHandler& messages, const YesNoQuestion& question);

}  // namespace veltmark
