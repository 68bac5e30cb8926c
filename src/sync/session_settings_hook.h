#pragma once
// A change to the sync session's settings before the session starts (tests:
// loopback swarms). Its own header so that the sync task's callers need no
// libtorrent headers.
#include <functional>
#include <libtorrent/fwd.hpp>

namespace veltmark {

using SessionSettingsHook = std::function<void(lt::settings_pack&)>;

}  // namespace veltmark
