/*
 * Joins the sync fields and the game option fields into one list, sync fields first.
 */
#include "sync/setting_fields.h"

#include "game/game_options.h"
#include "sync/sync_settings.h"

namespace veltmark {

std::vector<Field> layer_setting_fields() {
    std::vector<Field> fields = sync_setting_fields();
    for (Field& f : game_option_fields()) fields.push_back(std::move(f));
    return fields;
}

}  // namespace veltmark
