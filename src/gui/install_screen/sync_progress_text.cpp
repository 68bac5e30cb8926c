/*
 * Formats sync progress for the status line: byte amounts added to the text, each mod named with
 * its percentage, and the secondary JSON flattened to one line.
 */
#include "gui/install_screen/sync_progress_text.h"

#include <QStringList>
#include <string>

#include "gui/qt_text.h"

namespace veltmark {

using json = nlohmann::json;

namespace {

QString megabytes(std::int64_t bytes) {
    // Binary megabytes to one decimal place: 1572864 bytes gives "1.5".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

QString with_amounts(const QString& text, const SyncProgress& progress, double percentage) {
    // Amounts are left off once percentage reaches 1.0, when either byte count is missing, or when
    // the total is zero or less.
    if (percentage >= 1.0 || !progress.done_bytes || !progress.total_bytes ||
        *progress.total_bytes <= 0)
        return text;
    return text.trimmed() +
           QStringLiteral("  \u00b7  %1 of %2 MB")
               .arg(megabytes(*progress.done_bytes), megabytes(*progress.total_bytes));
}

json mods_with_fractions(const SyncProgress& progress) {
    if (!progress.mods) return nullptr;
    json shown = json::array();
    for (const std::string& mod : *progress.mods) {
        std::string text = mod;
        if (const auto it = progress.mod_fractions.find(mod); it != progress.mod_fractions.end())
            text += " " + std::to_string(static_cast<int>(it->second * 100)) + "%";
        shown.push_back(text);
    }
    return shown;
}

QString secondary_status(const json& secondary) {
    if (secondary.is_string()) return qs(secondary.get<std::string>());
    // Anything other than a string or an array gives an empty line.
    if (!secondary.is_array()) return {};
    QStringList items;
    for (const auto& item : secondary)
        items << (item.is_string() ? qs(item.get<std::string>()) : qs(item.dump())).remove('@');
    return items.join(QStringLiteral(" / "));
}

}  // namespace veltmark
