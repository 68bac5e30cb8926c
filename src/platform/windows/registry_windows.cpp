/*
 * Reads, writes and deletes registry values and keys. RegistryHive and RegistryView are mapped to
 * the system's root keys and view flags, and Key closes each opened handle. Reads grow a byte
 * buffer until the value fits, then decode it by its stored type into a RegistryValue. Writes
 * first encode the value as the requested RegistryType, then create the key if needed. Failures
 * come back as status structs carrying the system error code and text rather than as exceptions.
 */
#include <cstring>
#include <cwchar>

#include "platform/registry.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

HKEY root_key(RegistryHive hive) {
    switch (hive) {
        case RegistryHive::classes_root:
            return HKEY_CLASSES_ROOT;
        case RegistryHive::current_user:
            return HKEY_CURRENT_USER;
        case RegistryHive::local_machine:
            return HKEY_LOCAL_MACHINE;
        case RegistryHive::users:
            return HKEY_USERS;
        case RegistryHive::current_config:
            return HKEY_CURRENT_CONFIG;
    }
    // Reached only for a value outside the enum.
    return HKEY_CURRENT_USER;
}

REGSAM view_flag(RegistryView view) {
    switch (view) {
        case RegistryView::force_32:
            return KEY_WOW64_32KEY;
        case RegistryView::force_64:
            return KEY_WOW64_64KEY;
        case RegistryView::native:
            break;
    }
    // The native view adds no flag, so the process's default view applies.
    return 0;
}

// Owns one open registry key and closes it on destruction; copying is deleted so the key is never
// closed twice. out() must only be handed to an open call while the Key is still empty, since it
// overwrites the handle.
class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) ::RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

template <typename Result>
Result failed(LSTATUS error) {
    Result result;
    result.status = RegistryRead::Status::os_error;
    result.error_number = static_cast<int>(error);
    result.error_message = win::error_text(static_cast<DWORD>(error));
    return result;
}

// Registry strings may or may not carry their NULs.
std::wstring units(const std::vector<BYTE>& data) {
    // An odd trailing byte is dropped: 7 bytes give 3 wide characters.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    return text;
}

std::string text_value(const std::vector<BYTE>& data) {
    std::wstring text = units(data);
    // Cuts at the first NUL, so "ab\0\0" gives "ab"; c_str guarantees a terminator even when the
    // data had none.
    text.resize(std::wcslen(text.c_str()));
    return win::narrow(text);
}

// "a\0bc\0\0" gives {"a", "bc"}. A list without its final NUL still ends, because npos is capped
// at the text size.
std::vector<std::string> multi_text_value(const std::vector<BYTE>& data) {
    const std::wstring text = units(data);
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(L'\0', at), text.size());
        if (end == at) break;  // the empty string that ends the list
        items.push_back(win::narrow(std::wstring_view(text).substr(at, end - at)));
        at = end + 1;
    }
    return items;
}

std::uint64_t number_value(const std::vector<BYTE>& data, DWORD type) {
    std::uint64_t value = 0;
    // At most 8 bytes are read for a QWORD and 4 otherwise; shorter data yields a smaller number.
    const std::size_t size = std::min<std::size_t>(data.size(), type == REG_QWORD ? 8 : 4);
    for (std::size_t i = 0; i < size; ++i) {
        // The bytes 01 02 00 00 as REG_DWORD and 00 00 02 01 as REG_DWORD_BIG_ENDIAN both decode
        // to 513.
        const std::size_t shift = type == REG_DWORD_BIG_ENDIAN ? (size - 1 - i) * 8 : i * 8;
        value |= static_cast<std::uint64_t>(data[i]) << shift;
    }
    return value;
}

RegistryValue decode(const std::vector<BYTE>& data, DWORD type) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_LINK:
            return text_value(data);
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
        case REG_QWORD:
            return number_value(data, type);
        case REG_MULTI_SZ:
            return multi_text_value(data);
        default:
            // A type with no decoding here comes back as its raw bytes.
            return std::vector<std::uint8_t>(data.begin(), data.end());
    }
}

void append_text(std::vector<BYTE>& out, const std::string& text) {
    const std::wstring wide = win::widen(text);
    const auto* bytes = reinterpret_cast<const BYTE*>(wide.c_str());
    // The terminating wide NUL is included, so "ab" takes 6 bytes.
    out.insert(out.end(), bytes, bytes + (wide.size() + 1) * sizeof(wchar_t));
}

// The bytes RegSetValueExW takes for the value as the type; false when they do not suit.
bool encode(const RegistryValue& value, RegistryType type, std::vector<BYTE>& out) {
    switch (type) {
        case RegistryType::string:
        case RegistryType::expandable_string:
            if (!std::holds_alternative<std::string>(value)) return false;
            append_text(out, std::get<std::string>(value));
            return true;
        case RegistryType::dword:
        case RegistryType::qword: {
            if (!std::holds_alternative<std::uint64_t>(value)) return false;
            const std::uint64_t number = std::get<std::uint64_t>(value);
            const std::size_t size = type == RegistryType::dword ? 4 : 8;
            // A dword cannot hold more than 4294967295, so a larger number is refused rather than
            // cut short.
            if (size == 4 && number > 0xFFFFFFFFu) return false;
            for (std::size_t i = 0; i < size; ++i)
                out.push_back(static_cast<BYTE>(number >> (8 * i)));
            return true;
        }
        case RegistryType::multi_string:
            if (!std::holds_alternative<std::vector<std::string>>(value)) return false;
            for (const auto& item : std::get<std::vector<std::string>>(value)) {
                if (item.empty()) return false;  // would end the list early
                append_text(out, item);
            }
            // The two zero bytes form the wide NUL that ends the list: {"a", "b"} takes 10 bytes,
            // and an empty list takes 2.
            out.push_back(0);
            out.push_back(0);
            return true;
        case RegistryType::binary:
            if (!std::holds_alternative<std::vector<std::uint8_t>>(value)) return false;
            // Binary data replaces out with the given bytes as they are.
            out = std::get<std::vector<std::uint8_t>>(value);
            return true;
    }
    return false;
}

DWORD type_code(RegistryType type) {
    switch (type) {
        case RegistryType::string:
            return REG_SZ;
        case RegistryType::expandable_string:
            return REG_EXPAND_SZ;
        case RegistryType::dword:
            return REG_DWORD;
        case RegistryType::qword:
            return REG_QWORD;
        case RegistryType::multi_string:
            return REG_MULTI_SZ;
        case RegistryType::binary:
            return REG_BINARY;
    }
    return REG_NONE;
}

RegistryWrite written() {
    return {RegistryWrite::Status::ok, 0, {}};
}

}  // namespace

RegistryRead read_registry_value(RegistryHive root, const std::string& key,
                                 const std::string& value_name, RegistryView view) {
    Key opened;
    LSTATUS error = ::RegOpenKeyExW(root_key(root), win::widen(key).c_str(), 0,
                                    KEY_READ | view_flag(view), opened.out());
    if (error != ERROR_SUCCESS) return failed<RegistryRead>(error);
    const std::wstring name = win::widen(value_name);
    // Reads start with a 256-byte buffer. On ERROR_MORE_DATA, size holds the bytes needed and the
    // buffer grows to at least that, at least doubling.
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE;
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        error = ::RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, data.data(), &size);
        if (error == ERROR_MORE_DATA) {
            data.resize(std::max<std::size_t>(size, data.size() * 2));
            continue;  // the value grew between the calls: ask again
        }
        if (error != ERROR_SUCCESS) return failed<RegistryRead>(error);
        // Trimmed to the bytes the value really has before decoding.
        data.resize(size);
        break;
    }
    RegistryRead read;
    read.status = RegistryRead::Status::ok;
    read.value = decode(data, type);
    return read;
}

RegistryWrite write_registry_value(RegistryHive root, const std::string& key,
                                   const std::string& value_name, const RegistryValue& value,
                                   RegistryType type, RegistryView view) {
    std::vector<BYTE> data;
    // Encoding comes first, so a value that does not suit the type fails before any key is
    // created.
    if (!encode(value, type, data)) return failed<RegistryWrite>(ERROR_INVALID_PARAMETER);
    Key opened;
    // Opens the key path, creating any missing keys on it.
    LSTATUS error = ::RegCreateKeyExW(root_key(root), win::widen(key).c_str(), 0, nullptr,
                                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view_flag(view),
                                      nullptr, opened.out(), nullptr);
    if (error != ERROR_SUCCESS) return failed<RegistryWrite>(error);
    error = ::RegSetValueExW(opened.get(), win::widen(value_name).c_str(), 0, type_code(type),
                             data.data(), static_cast<DWORD>(data.size()));
    if (error != ERROR_SUCCESS) return failed<RegistryWrite>(error);
    return written();
}

RegistryWrite delete_registry_value(RegistryHive root, const std::string& key,
                                    const std::string& value_name, RegistryView view) {
    Key opened;
    LSTATUS error = ::RegOpenKeyExW(root_key(root), win::widen(key).c_str(), 0,
                                    KEY_SET_VALUE | view_flag(view), opened.out());
    if (error != ERROR_SUCCESS) return failed<RegistryWrite>(error);
    // A missing value comes back as the system's error status.
    error = ::RegDeleteValueW(opened.get(), win::widen(value_name).c_str());
    if (error != ERROR_SUCCESS) return failed<RegistryWrite>(error);
    return written();
}

RegistryWrite delete_registry_key(RegistryHive root, const std::string& key, RegistryView view) {
    // RegDeleteKeyExW removes only a key without subkeys; a key that still has them gives an error
    // status.
    const LSTATUS error =
        ::RegDeleteKeyExW(root_key(root), win::widen(key).c_str(), view_flag(view), 0);
    if (error != ERROR_SUCCESS) return failed<RegistryWrite>(error);
    return written();
}

}  // namespace veltmark::platform
