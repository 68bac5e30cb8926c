#pragma once
// What the install screen says to the player in its boxes and status line.
#include <QString>
#include <string>

namespace veltmark {

// The status line of a failed task: the last line of its report, else of its
// message with the markup gone (the status line is plain text).
QString failure_line(const std::string& message, const std::string& details);

// The master refused this launcher's version: where the new one is.
QString out_of_date_title();
QString out_of_date_text(const QString& original_url);

// The metadata could not be had, the cached copy serves.
QString cached_metadata_text();

// A download that failed on the way (not an answer of the master) gets the
// master's address and what usually stands in the way.
QString with_download_advice(const QString& message, const QString& metadata_address,
                             bool retry_offered);

// The server chosen earlier is gone from the list.
QString server_gone_text(const QString& name);

// The packed launcher may not write beside itself.
QString administrator_required_title();
QString administrator_required_text();

// Arma 3 ran Bohemia's own launcher instead of the game.
QString arma_launcher_instead_text();

// The sync found no source for a while.
QString stall_question_title();
QString stall_question_text(const QString& reason);

}  // namespace veltmark
