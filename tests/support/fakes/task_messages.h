#pragma once
// A task's pipe in memory: the task side for the function under test, and the
// messages it sent, read from the other end.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tasks/connection_wrapper.h"
#include "tasks/message_pipe.h"

namespace veltmark::test {

struct TaskPipe {
    explicit TaskPipe(const std::string& action)
        : ends(make_queue_pipe()), connection(action, ends.first, true) {}

    std::vector<nlohmann::json> messages() {
        std::vector<nlohmann::json> out;
        for (Received r = ends.second->try_receive(); r.status == ReceiveStatus::message;
             r = ends.second->try_receive())
            out.push_back(r.message);
        return out;
    }

    std::pair<std::shared_ptr<MessagePipe>, std::shared_ptr<MessagePipe>> ends;
    ConnectionWrapper connection;
};

inline nlohmann::json reject_message(const std::string& action, const std::string& msg) {
    return {{"action", action}, {"status", "reject"}, {"data", {{"msg", msg}}}};
}

}  // namespace veltmark::test
