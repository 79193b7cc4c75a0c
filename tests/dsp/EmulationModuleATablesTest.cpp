// The calibration lists are generated from a document; these checksums were
// computed from the document's printed decimals by a separate script, so a
// slip in the generator or a hand edit of its output shows here.

#include <gtest/gtest.h>

#include "dsp/EmulationModuleATables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
std::uint32_t crc32 (const unsigned char* data, size_t size)
{
    // The register starts with all bits set, and the result is inverted at the end; with both,
    // "123456789" gives 0xcbf43926, which the first test checks.
    std::uint32_t crc = 0xffffffffu;

    for (size_t i = 0; i < size; ++i)
    {
        // In the reflected form each byte goes into the low end and the register shifts right.
        crc ^= data[i];

        // 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the polynomial
        // is XORed in only after a 1 bit is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return crc ^ 0xffffffffu;
}

// CRC of the list's entries as little-endian 32-bit floats.
std::uint32_t crcOfFloats (const float* values, size_t count)
{
    std::vector<unsigned char> bytes;

    for (size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        // memcpy reads the float's bit pattern without breaking aliasing rules.
        std::memcpy (&bits, values + i, sizeof (bits));

        // The lowest byte goes first, so the checksum does not depend on the host's byte order;
        // 1.0f (0x3f800000) becomes 00 00 80 3f.
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((unsigned char) (bits >> (8 * b)));
    }

    return crc32 (bytes.data(), bytes.size());
}

// count is the array's real length and expectedCount the length from the document; both are kept
// so that a wrong length is reported on its own, apart from the sum and CRC.
struct ListCheck
{
    const char* name;
    const float* values;
    size_t count;
    size_t expectedCount;
    double expectedSum;
    std::uint32_t expectedCrc;
};

// N is deduced from the std::array, so the count comes from the type and cannot be mistyped; count
// is the expected length.
template <size_t N>
ListCheck check (const char* name, const std::array<float, N>& list, size_t count, double sum, std::uint32_t crc)
{
    return { name, list.data(), list.size(), count, sum, crc };
}
} // namespace

TEST (EmulationModuleATables, ChecksumOfTheStandardCheckString)
{
    const char text[] = "123456789";
    EXPECT_EQ (crc32 (reinterpret_cast<const unsigned char*> (text), 9), 0xcbf43926u);
}

TEST (EmulationModuleATables, EveryListHasItsLengthSumAndChecksum)
{
    using namespace emulationATables;

    // Lists with the same sum and CRC, such as band2BoostGains and band3BoostGains, must hold
    // identical entries.
    const ListCheck lists[] = {
        check ("lfFrequencies0", lfFrequencies0, 12, 1049.0, 0xf9161450u),
        check ("lfGains0", lfGains0, 12, -163.164261, 0xdce36a58u),
        check ("lfFrequencies1", lfFrequencies1, 12, 1956.0, 0xc8addff2u),
        check ("lfGains1", lfGains1, 12, -151.951312, 0x36b6b8fau),
        check ("hf1Frequencies0", hf1Frequencies0, 12, 58712.0, 0x01a05432u),
        check ("hf1Gains0", hf1Gains0, 12, -199.720940, 0xa805e7c6u),
        check ("hf2Frequencies0", hf2Frequencies0, 12, 134560.0, 0x5eda4adeu),
        check ("hf2Gains0", hf2Gains0, 12, -210.752830, 0x540f1fb2u),
        check ("hf1Frequencies1", hf1Frequencies1, 12, 56072.0, 0x34c76e0du),
        check ("hf1Gains1", hf1Gains1, 12, -159.909130, 0xaa8f3732u),
        check ("hf2Frequencies1", hf2Frequencies1, 12, 182000.0, 0x9c76989bu),
        check ("hf2Gains1", hf2Gains1, 12, -191.448409, 0x8006ba7bu),
        check ("band1Frequencies", band1Frequencies, 24, 3503.299990, 0xa5e53626u),
        check ("band2Frequencies", band2Frequencies, 24, 42657.5, 0xe150ad04u),
        check ("band3Frequencies", band3Frequencies, 24, 250690.0, 0x2d18263eu),
        check ("band1BoostGains", band1BoostGains, 13, 50.316381, 0x670fc8d6u),
        check ("band1CutGains", band1CutGains, 13, -34.922871, 0x31a37c6eu),
        check ("band2BoostGains", band2BoostGains, 13, 50.419441, 0x32e22109u),
        check ("band3BoostGains", band3BoostGains, 13, 50.419441, 0x32e22109u),
        check ("band2CutGains", band2CutGains, 13, -35.147906, 0xbefb81f8u),
        check ("band3CutGains", band3CutGains, 13, -35.147906, 0xbefb81f8u),
        check ("band1BoostQ", band1BoostQ, 6, 12.7593, 0x24f952c8u),
        check ("band2BoostQ", band2BoostQ, 6, 12.7593, 0x24f952c8u),
        check ("band3BoostQ", band3BoostQ, 6, 12.7593, 0x24f952c8u),
        check ("band1CutQ", band1CutQ, 6, 14.92995, 0x968584e1u),
        check ("band2CutQ", band2CutQ, 6, 14.92995, 0x968584e1u),
        check ("band3CutQ", band3CutQ, 6, 14.92995, 0x968584e1u),
    };

    for (const auto& list : lists)
    {
        // Names the failing list in each message.
        SCOPED_TRACE (list.name);
        EXPECT_EQ (list.count, list.expectedCount);

        // Each float is widened before it is added, so the sum carries only double rounding, well
        // inside the 1e-5 tolerance.
        const auto sum = std::accumulate (list.values, list.values + list.count, 0.0,
                                          [] (double total, float v) { return total + (double) v; });
        EXPECT_NEAR (sum, list.expectedSum, 1.0e-5);
        // The sum cannot catch two swapped entries; the CRC does, as well as any single changed
        // bit.
        EXPECT_EQ (crcOfFloats (list.values, list.count), list.expectedCrc);
    }
}
