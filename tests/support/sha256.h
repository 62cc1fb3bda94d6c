#pragma once

// SHA-256 (FIPS 180-4), for digests of the figure's numbers that every platform can compare.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes in any number of pieces; hexDigest() ends the message.
class Sha256 {
public:
    Sha256();
    void update(const void *data, std::size_t size);
    // The digest of everything fed so far, as 64 lower-case hexadecimal digits.
    std::string hexDigest();

private:
    void compress(const std::uint8_t *block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};
