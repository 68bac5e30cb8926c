/*
 * Builds the list of community page links for the install screen from four configured addresses in
 * a fixed order. Pages with no address are skipped. Each remaining page gets a file URL for its
 * icon when the resolver finds the file.
 */
#include "gui/install_screen/community_links.h"

#include <QUrl>
#include <QVariantMap>
#include <string>

namespace veltmark {

QString community_link_icon(const QString& key) {
    return QStringLiteral("images/links/%1.png").arg(key);
}

QVariantList community_links(const LauncherConfig& config,
                             const std::function<QString(const QString&)>& resource_file) {
    const struct {
        const char* key;
        const char* name;
        // A reference into config, so config must live while the list is built.
        const std::string& url;
    } pages[] = {{"forum", "Forum", config.forum_url},
                 {"wiki", "Wiki", config.wiki_url},
                 {"discord", "Discord", config.discord_url},
                 {"donate", "Donate", config.donate_url}};
    QVariantList links;
    for (const auto& page : pages) {
        if (page.url.empty()) continue;
        const QString icon =
            resource_file ? resource_file(community_link_icon(page.key)) : QString();
        links.append(
            QVariantMap{{QStringLiteral("name"), QString::fromUtf8(page.name)},
                        {QStringLiteral("url"), QString::fromStdString(page.url)},
                        {QStringLiteral("icon"),
                         icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString()}});
    }
    return links;
}

}  // namespace veltmark
