#pragma once
// Ed25519 detached signatures of published files. A signature file holds the
// Base64 text of the 64-byte signature; keys are the Base64 text of their 32
// raw bytes (the private key's seed is kept by the community's administrator).
#include <string>
#include <string_view>

namespace veltmark {

// The file beside a published file that holds its signature.
inline constexpr const char* SIGNATURE_SUFFIX = ".sig";

struct SigningKeys {
    std::string private_key;  // Base64 of the 32-byte seed
    std::string public_key;   // Base64 of the 32-byte public key
};

SigningKeys generate_signing_keys();

// The signature file's text for data. Throws std::invalid_argument for an
// unusable key.
std::string sign_detached(std::string_view private_key, std::string_view data);

// True when signature_text is a valid signature of data under public_key;
// false for any malformed key or signature.
bool verify_detached(std::string_view public_key, std::string_view data,
                     std::string_view signature_text);

}  // namespace veltmark
