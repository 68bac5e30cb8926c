/*
 * Makes Ed25519 keys, signs data with them and checks signatures, all passed around as Base64
 * text. generate_signing_keys draws a random seed and derives the public key from it.
 * sign_detached and verify_detached both build an OpenSSL key through key_from, which accepts only
 * text that decodes to exactly 32 bytes. Signing throws on a bad key, while verifying turns every
 * malformed input into false.
 */
#include "utils/signature.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/base64.h"

namespace veltmark {

namespace {

// Raw Ed25519 key length; as Base64 it is 44 characters.
constexpr std::size_t KEY_SIZE = 32;
// Ed25519 signature length; as Base64 it is 88 characters, before the newline sign_detached adds.
constexpr std::size_t SIGNATURE_SIZE = 64;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Whitespace is dropped at both ends so that the newline sign_detached writes, or one added by an
// editor, does not spoil a key or signature.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> decoded(std::string_view text, std::size_t size) {
    auto bytes = base64_decode(trimmed(text));
    // A wrong length is refused here, so OpenSSL only ever sees 32-byte keys and 64-byte
    // signatures.
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}

Key key_from(std::string_view text, bool is_private) {
    const auto raw = decoded(text, KEY_SIZE);
    if (!raw) return Key(nullptr, EVP_PKEY_free);
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
    // The same 32 bytes are read as a seed or as a public key depending on is_private; OpenSSL
    // gives null when it rejects them, and callers test that with !key.
    return Key(is_private ? EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes, KEY_SIZE)
                          : EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes, KEY_SIZE),
               EVP_PKEY_free);
}

}  // namespace

SigningKeys generate_signing_keys() {
    unsigned char seed[KEY_SIZE];
    if (RAND_bytes(seed, KEY_SIZE) != 1) throw std::runtime_error("No random bytes for a key");
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, KEY_SIZE), EVP_PKEY_free);
    unsigned char pub[KEY_SIZE];
    std::size_t length = KEY_SIZE;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), pub, &length) != 1)
        throw std::runtime_error("Could not make a signing key");
    return {base64_encode({reinterpret_cast<char*>(seed), KEY_SIZE}),
            base64_encode({reinterpret_cast<char*>(pub), KEY_SIZE})};
}

std::string sign_detached(std::string_view private_key, std::string_view data) {
    const Key key = key_from(private_key, true);
    if (!key) throw std::invalid_argument("The private signing key is not a usable Ed25519 key");
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[SIGNATURE_SIZE];
    std::size_t length = SIGNATURE_SIZE;
    // Ed25519 takes no separate digest, hence the null digest type and the one-shot EVP_DigestSign
    // over the whole data.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        throw std::runtime_error("Signing failed");
    return base64_encode({reinterpret_cast<char*>(signature), length}) + "\n";
}

bool verify_detached(std::string_view public_key, std::string_view data,
                     std::string_view signature_text) {
    const Key key = key_from(public_key, false);
    const auto signature = decoded(signature_text, SIGNATURE_SIZE);
    if (!key || !signature) return false;
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature->data()),
                            signature->size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

}  // namespace veltmark
