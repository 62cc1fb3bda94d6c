// The pass's digest. SHA-256 comes from the platform's maintained implementation: OpenSSL's
// libcrypto on Linux, Windows' own Cryptography API: Next Generation (bcrypt.dll) in the Windows
// build, and Node.js's crypto module (OpenSSL again) in the WebAssembly build, which Node.js runs.
#include "pass_digest.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif defined(_WIN32)
#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

const char *const recordedPassDigest = "2023e74d5acf6ff6a6b79e5edd86d9a11cbc40c67955feb49213373f35748743";

namespace {

using Bytes = std::vector<unsigned char>;

#if defined(__EMSCRIPTEN__)
// Node.js's SHA-256 of size bytes at data, as 64 hexadecimal digits written to hex.
EM_JS(void, nodeSha256, (const unsigned char *data, std::size_t size, char *hex), {
    const digest = require('crypto').createHash('sha256').update(HEAPU8.subarray(data, data + size)).digest('hex');
    stringToUTF8(digest, hex, 65);
});

std::string sha256(const Bytes &bytes)
{
    char hex[65] = {};
    nodeSha256(bytes.data(), bytes.size(), hex);
    return hex;
}
#else
std::string hexOf(const unsigned char *digest, std::size_t size)
{
    std::ostringstream hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(digest[i]);
    }
    return hex.str();
}

#if defined(_WIN32)
std::string sha256(const Bytes &bytes)
{
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    const bool done =
        BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
        BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
        BCryptHashData(hash, const_cast<unsigned char *>(bytes.data()), static_cast<ULONG>(bytes.size()), 0) == 0 &&
        BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    return done ? hexOf(digest, sizeof digest) : "(bcrypt.dll gave no SHA-256)";
}
#else
std::string sha256(const Bytes &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        return "(libcrypto gave no SHA-256)";
    }
    return hexOf(digest, size);
}
#endif
#endif

} // namespace

std::string passDigest(const std::vector<float> &coordinates)
{
    Bytes bytes;
    bytes.reserve(4 * coordinates.size());
    for (const float coordinate : coordinates) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &coordinate, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>(bits >> shift));
        }
    }
    return sha256(bytes);
}
