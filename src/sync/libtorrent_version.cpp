/*
 * Reports the libtorrent version string through lt::version().
 */
#include "sync/libtorrent_version.h"

#include <libtorrent/version.hpp>

namespace veltmark {

std::string libtorrent_version() {
    return lt::version();
}

}  // namespace veltmark
