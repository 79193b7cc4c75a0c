#pragma once

// CRC-32 checksums of the emulation modules' coefficient sets, worked out
// apart from the generator and the code: the mode code and indices as
// little-endian int32, each model's values as little-endian float32.

#include <cstdint>
#include <cstring>
#include <vector>

namespace setchecksums
{
// Bitwise CRC-32 (reflected, polynomial 0xEDB88320), as zlib computes it.
inline std::uint32_t crc32 (const std::vector<unsigned char>& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;

    for (auto byte : bytes)
    {
        crc ^= byte;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

template <typename T>
void appendLittleEndian (std::vector<unsigned char>& bytes, T value)
{
    static_assert (sizeof (T) == 4, "32-bit entries only");
    std::uint32_t word;
    std::memcpy (&word, &value, 4);

    for (int b = 0; b < 4; ++b)
        bytes.push_back ((unsigned char) (word >> (8 * b)));
}

template <typename T>
std::uint32_t crc32Of (const T* data, int count)
{
    std::vector<unsigned char> bytes;

    for (int i = 0; i < count; ++i)
        appendLittleEndian (bytes, data[i]);

    return crc32 (bytes);
}

struct ModuleChecksums
{
    const char* name;
    std::int32_t modeCode;
    int size;
    std::uint32_t indices;        // mode code followed by the indices
    std::uint32_t values[10];     // model 1 to 10
};

inline const ModuleChecksums modules[3] = {
    { "A", 1001, 47, 0xffad7bdcu,
      { 0xfa004bdc, 0xbaef254f, 0xf1554806, 0x9e63686d, 0x7092b2af, 0xdfede621, 0x2737851c, 0xf8e6d98e, 0x98b07451, 0x625bcc60 } },
    { "B", 1002, 35, 0x72957e67u,
      { 0x4c1e612f, 0x2bd683e9, 0x2bd683e9, 0x20823a6f, 0x39c1a918, 0x4039eeb2, 0x2061ff0f, 0x2061ff0f, 0xb4baf42b, 0xd4d257a4 } },
    { "C", 1003, 26, 0x195f8990u,
      { 0xb499d0d2, 0x72f10d63, 0xfad50d6c, 0x8fa82b79, 0x8afa329c, 0x37a569bf, 0x129c5144, 0x5c8d4846, 0x29cdbed8, 0x790c1a91 } },
};
} // namespace setchecksums
