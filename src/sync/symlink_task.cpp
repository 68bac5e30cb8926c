/*
 * Runs symlink_mod as a task: the deletion question reaches the user interface through the
 * connection's message handler, and the outcome becomes a resolve or, for AdminRequiredError, a
 * reject.
 */
#include "sync/symlink_task.h"

#include "sync/admin_required_error.h"
#include "sync/message_handler.h"
#include "sync/symlink_mod.h"
#include "sync/yes_no_question.h"

namespace veltmark {

void symlink_mod(ConnectionWrapper& connection, const std::string& mod_folder,
                 const std::string& real_location) {
    MessageHandler messages(connection, "symlink_mod");
    try {
        symlink_mod(mod_folder, real_location,
                    [&](const YesNoQuestion& question) { return ask_yes_no(messages, question); });
    } catch (const AdminRequiredError& e) {
        connection.reject({{"msg", e.what()}});
        return;
    }
    connection.resolve(real_location);
}

}  // namespace veltmark
