/*
 * Holds the install screen's main line, secondary line, progress and status image for QML. set
 * replaces both lines together and always emits text_changed.
 */
#include "gui/install_screen/status_line.h"

#include "gui/install_screen/install_screen_texts.h"
#include "gui/install_screen/sync_progress_text.h"

namespace veltmark {

StatusLine::StatusLine(bool capitalize, QObject* parent)
    : QObject(parent), capitalize_(capitalize) {}

void StatusLine::set(const QString& main, const nlohmann::json& secondary) {
    // Capitals apply only to the main line; the secondary line is kept as it is.
    text_ = capitalize_ ? main.toUpper() : main;
    secondary_ = secondary_status(secondary);
    emit text_changed();
}

void StatusLine::set_progress(double value) {
    // Exact comparison, so setting the same value again emits nothing.
    if (progress_ == value) return;
    progress_ = value;
    emit progress_changed();
}

void StatusLine::working(bool shown) {
    if (shown)
        image_.show();
    else
        image_.hide();
}

void StatusLine::attention() {
    image_.set_image(StatusImageController::ATTENTION);
    image_.show();
}

void StatusLine::failed(const TaskFailure& failure, bool attention) {
    if (attention)
        this->attention();
    else
        working(false);
    set(failure_line(failure.msg, failure.details));
}

}  // namespace veltmark
