#include "gui/install_screen/sync_progress_text.h"

#include <QStringList>
#include <string>

#include "gui/qt_text.h"

namespace veltmark {

using json = nlohmann::json;

namespace {

QString megabytes(const json& bytes) {
    return QString::number(bytes.get<double>() / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

QString with_amounts(const QString& text, const json& progress, double percentage) {
    const json done = progress.value("done_bytes", json());
    const json total = progress.value("total_bytes", json());
    if (percentage >= 1.0 || !done.is_number() || !total.is_number() || total.get<double>() <= 0)
        return text;
    return text.trimmed() +
           QStringLiteral("  \u00b7  %1 of %2 MB").arg(megabytes(done), megabytes(total));
}

json mods_with_fractions(const json& progress) {
    const json mods = progress.value("mods", json());
    const json fractions = progress.value("mod_fractions", json());
    if (!mods.is_array() || !fractions.is_object()) return mods;
    json shown = json::array();
    for (const json& mod : mods) {
        if (!mod.is_string()) continue;
        const auto it = fractions.find(mod.get<std::string>());
        std::string text = mod.get<std::string>();
        if (it != fractions.end() && it->is_number())
            text += " " + std::to_string(static_cast<int>(it->get<double>() * 100)) + "%";
        shown.push_back(text);
    }
    return shown;
}

QString secondary_status(const json& secondary) {
    if (secondary.is_string()) return qs(secondary.get<std::string>());
    if (!secondary.is_array()) return {};
    QStringList items;
    for (const auto& item : secondary)
        items << (item.is_string() ? qs(item.get<std::string>()) : qs(item.dump())).remove('@');
    return items.join(QStringLiteral(" / "));
}

}  // namespace veltmark
