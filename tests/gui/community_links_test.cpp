/*
 * Checks community_links, which turns the forum, wiki, Discord and donation addresses of a
 * LauncherConfig into a QVariantList of maps with name, url and icon, asking the given lookup for
 * each icon. Links keep the order Forum, Wiki, Discord, Donate, and an empty address drops its
 * link. An icon appears only where the lookup returns a path, and it appears as a file URL.
 */
#include "gui/install_screen/community_links.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QVariantMap>
#include <array>
#include <string>
#include <vector>

namespace veltmark {

namespace {

LauncherConfig pages(std::string forum, std::string wiki, std::string discord, std::string donate) {
    LauncherConfig config;
    config.forum_url = std::move(forum);
    config.wiki_url = std::move(wiki);
    config.discord_url = std::move(discord);
    config.donate_url = std::move(donate);
    return config;
}

// name, url, icon of each link.
std::vector<std::array<std::string, 3>> shown(const QVariantList& links) {
    std::vector<std::array<std::string, 3>> out;
    for (const QVariant& link : links) {
        const QVariantMap map = link.toMap();
        out.push_back({map["name"].toString().toStdString(), map["url"].toString().toStdString(),
                       map["icon"].toString().toStdString()});
    }
    return out;
}

}  // namespace

// Every page with an address, in its place; a page without one is left out;
// an icon only where the resources hold it.
TEST(CommunityLinks, PagesWithAnAddressInOrderWithTheIconsThatExist) {
    const auto only_discord_icon = [](const QString& relative) {
        return relative == "images/links/discord.png"
                   ? QStringLiteral("/res/images/links/discord.png")
                   : QString();
    };
    using Links = std::vector<std::array<std::string, 3>>;
    EXPECT_EQ(shown(community_links(pages("https://f.example/forum", "https://f.example/wiki",
                                          "https://discord.gg/x", "https://f.example/donate"),
                                    only_discord_icon)),
              (Links{{"Forum", "https://f.example/forum", ""},
                     {"Wiki", "https://f.example/wiki", ""},
                     {"Discord", "https://discord.gg/x", "file:///res/images/links/discord.png"},
                     {"Donate", "https://f.example/donate", ""}}));
    // An empty lookup leaves every icon empty, and three empty addresses leave the Wiki alone.
    EXPECT_EQ(shown(community_links(pages("", "https://f.example/wiki", "", ""), {})),
              (Links{{"Wiki", "https://f.example/wiki", ""}}));
    // With no address at all the list is empty, whatever the lookup finds.
    EXPECT_TRUE(community_links(pages("", "", "", ""), only_discord_icon).isEmpty());
}

}  // namespace veltmark
