#pragma once
// The C runtime's flags for opening files, for libraries that take them
// (libssh's sftp_open turns them into its own request).

namespace veltmark::platform {

struct OpenFlags {
    int read_only = 0;
    int write_only = 0;
    int create = 0;
    int truncate = 0;
};

OpenFlags c_runtime_open_flags();

}  // namespace veltmark::platform
