#include "pass_digest.h"

#include "sha256.h"

#include <cstdint>
#include <cstring>

const char *const recordedPassDigest = "2023e74d5acf6ff6a6b79e5edd86d9a11cbc40c67955feb49213373f35748743";

std::string passDigest(const std::vector<float> &coordinates)
{
    Sha256 sha;
    for (const float coordinate : coordinates) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &coordinate, sizeof bits);
        const unsigned char bytes[] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                       static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        sha.update(bytes, sizeof bytes);
    }
    return sha.hexDigest();
}
