#pragma once
// Replies to yes/no questions that wait for the player: each question gets a
// token for the view, and the reply is called once when the view answers it.
#include <functional>
#include <map>
#include <utility>

namespace veltmark {

class PendingAnswers {
  public:
    using Reply = std::function<void(bool yes)>;

    // The token under which reply waits.
    int add(Reply reply) {
        const int token = next_token_++;
        replies_[token] = std::move(reply);
        return token;
    }
    // The reply waiting under token, removed; empty when there is none.
    Reply take(int token) {
        const auto it = replies_.find(token);
        if (it == replies_.end()) return {};
        Reply reply = std::move(it->second);
        replies_.erase(it);
        return reply;
    }

  private:
    std::map<int, Reply> replies_;
    int next_token_ = 1;
};

}  // namespace veltmark
