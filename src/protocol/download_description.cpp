/*
 * Runs the metadata download with the task's login and password.
 */
#include "protocol/download_description.h"

namespace veltmark {

void DownloadDescriptionTask::run(ConnectionWrapper& connection, const Args& args) {
    get_mod_descriptions(connection, args.login, args.password);
}

}  // namespace veltmark
