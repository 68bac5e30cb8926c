// The system's per-user data protection; the key file is not used here.
// windows.h first: the others build on its types.
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include "platform/data_protection.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

// Points the blob at the caller's bytes without copying, so it is valid only while they live.
DATA_BLOB blob_of(std::string_view bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Copies the system-allocated output, then frees it with LocalFree as the data protection calls
// require.
std::string take(DATA_BLOB& blob) {
    std::string out(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    ::LocalFree(blob.pbData);
    return out;
}

}  // namespace

std::string protect_data(std::string_view plain, const std::string&) {
    DATA_BLOB in = blob_of(plain);
    DATA_BLOB out{};
    // The description is stored inside the sealed data; CRYPTPROTECT_UI_FORBIDDEN makes a call
    // that would need a prompt fail instead.
    if (!::CryptProtectData(&in, L"Veltmark Launcher", nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw DataProtectionError("Encryption failed: " + win::error_text(::GetLastError()));
    return take(out);
}

std::string unprotect_data(std::string_view sealed, const std::string&) {
    DATA_BLOB in = blob_of(sealed);
    DATA_BLOB out{};
    // No extra entropy was given when sealing, so none is given here, and the stored description
    // is not asked for.
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out))
        throw DataProtectionError(
            "The sealed data was not made with this user's key or was altered: " +
            win::error_text(::GetLastError()));
    return take(out);
}

}  // namespace veltmark::platform
