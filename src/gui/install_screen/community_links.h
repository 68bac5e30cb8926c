#pragma once
// The community's own pages (forum, wiki, chat, donations) as the install
// screen offers them: a name, the address and, where the resources hold one,
// an icon.
#include <QString>
#include <QVariantList>
#include <functional>

#include "config/launcher_config.h"

namespace veltmark {

// The icon of the page named key ("forum", "wiki", "discord", "donate"),
// relative to the resources folder.
QString community_link_icon(const QString& key);

// One map {name, url, icon} per page with an address, in the order forum,
// wiki, Discord, donations. resource_file gives a resource's path, or an
// empty text when the resources lack it; icon is then empty too.
QVariantList community_links(const LauncherConfig& config,
                             const std::function<QString(const QString&)>& resource_file);

}  // namespace veltmark
