/*
 * Keeps one status image, picked by name from source_map, and whether it is hidden, and reports
 * each change to QML through signals. set_image and set_hidden compare image_shown before and
 * after the change, so shown_changed fires only when visibility really flips.
 */
#include "gui/widgets/status_image_controller.h"

#include <spdlog/spdlog.h>

namespace veltmark {

StatusImageController::StatusImageController(QObject* parent) : QObject(parent) {}

void StatusImageController::set_source_map(const QVariantMap& map) {
    source_map_ = map;
    emit source_map_changed();
    // A new map falls back to the "default" key. When the map lacks that key, set_image logs an
    // error, and the previous name and source stay.
    set_default_image();
}

void StatusImageController::set_hidden(bool hidden) {
    if (hidden_ == hidden) return;
    const bool was_shown = image_shown();
    hidden_ = hidden;
    emit hidden_changed();
    if (was_shown != image_shown()) emit shown_changed();
}

void StatusImageController::set_image(const QString& name) {
    auto it = source_map_.constFind(name);
    if (it == source_map_.constEnd()) {
        spdlog::error("StatusImage: your key \"{}\" is not in source_map", name.toStdString());
        return;
    }
    const bool was_shown = image_shown();
    image_name_ = name;
    source_ = it.value().toString();
    has_image_ = true;
    emit image_changed();
    if (was_shown != image_shown()) emit shown_changed();
}

void StatusImageController::hide(bool even_attention) {
    if (image_name_ == ATTENTION && !even_attention) return;
    set_hidden(true);
}

}  // namespace veltmark
