/*
 * Checks the coefficient tables of three modules and the apply routine that hands them to a
 * parameter sink. Each module has an index array that starts with a mode code and continues with
 * one parameter index per value. Each module also has one row of values per model, picked by a
 * model number that starts at 1. The tests checksum both tables, pin a few values to their exact
 * float bits, and drive apply through a recording sink.
 */
#include "support/CoefficientSetChecksums.h"
#include "dsp/CoefficientSets.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
const float* modelValues (int module, int model)
{
    using namespace coefficientSets;

    // Model numbers start at 1, so model 1 reads row 0; any module other than 0 or 1 falls through
    // to module C.
    if (module == 0) return moduleAValues[model - 1];
    if (module == 1) return moduleBValues[model - 1];
    return moduleCValues[model - 1];
}

const std::int32_t* indicesOf (int module)
{
    using namespace coefficientSets;
    return module == 0 ? moduleAIndices : (module == 1 ? moduleBIndices : moduleCIndices);
}
} // namespace

// Any changed bit, lost row or reordering shows in the checksums.
TEST (CoefficientSets, TablesMatchTheirChecksums)
{
    for (int module = 0; module < 3; ++module)
    {
        const auto& expected = setchecksums::modules[module];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (indicesOf (module)[0], expected.modeCode);
        EXPECT_EQ (coefficientSets::setSize (expected.modeCode), expected.size);
        // The checksum covers size + 1 entries because entry 0 is the mode code and the size
        // parameter indices follow it.
        EXPECT_EQ (setchecksums::crc32Of (indicesOf (module), expected.size + 1), expected.indices);

        for (int model = 1; model <= coefficientSets::numModels; ++model)
        {
            SCOPED_TRACE (model);
            // Value rows carry no code entry, so each model is checked over exactly size floats.
            EXPECT_EQ (setchecksums::crc32Of (modelValues (module, model), expected.size), expected.values[model - 1]);
        }
    }
}

// Values printed with many digits are single-precision numbers of their own,
// not the round numbers next to them.
TEST (CoefficientSets, KeepTheExactPrintedBitsOfNearRoundValues)
{
    using namespace coefficientSets;

    struct Case { const float* value; float printed; float roundNeighbour; };
    const Case cases[] = {
        { &moduleAValues[1][12], -0.0799999f, -0.08f },     // band1GainOffset, model 2
        { &moduleAValues[9][32], -0.400001f, -0.4f },       // outputLevel, model 10
        { &moduleBValues[0][2], 0.359999f, 0.36f },         // postDriveGainDb, model 1
        { &moduleBValues[4][12], -0.351999f, -0.352f },     // outputGainDb, model 5
        { &moduleBValues[0][31], -0.0999994f, -0.1f },      // inputTrimDb, model 1
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (*c.value, c.printed);
        // Checks that the table holds a different float from the round one, so a literal rounded
        // to its neighbour fails here.
        EXPECT_NE (*c.value, c.roundNeighbour);
    }
}

TEST (CoefficientSets, ApplyFollowsTheArrayOrderAndIgnoresUnknownCodes)
{
    struct Recorder
    {
        std::vector<std::pair<int, float>> calls;
        void setParameter (int index, float value) { calls.emplace_back (index, value); }
    };

    // The mode code leads and one parameter index per value follows.
    const std::int32_t indices[] = { coefficientSets::moduleCCode, 4, 5, 200, 6, 201, 202, 203, 204, 205, 206, 207, 209, 210,
                                     8, 9, 213, 215, 217, 218, 219, 220, 221, 222, 224, 225, 226 };
    float values[coefficientSets::moduleCSize];
    for (int i = 0; i < coefficientSets::moduleCSize; ++i)
        values[i] = (float) i * 0.5f;

    Recorder recorder;
    EXPECT_EQ (coefficientSets::apply (recorder, indices, values), coefficientSets::moduleCSize);
    ASSERT_EQ ((int) recorder.calls.size(), coefficientSets::moduleCSize);
    for (int i = 0; i < coefficientSets::moduleCSize; ++i)
    {
        // Call i pairs indices[i + 1] with values[i], because the code sits at indices[0].
        EXPECT_EQ (recorder.calls[(size_t) i].first, indices[i + 1]);
        EXPECT_EQ (recorder.calls[(size_t) i].second, values[i]);
    }

    // With a leading code that apply does not recognise, it must return 0 and never call the sink.
    const std::int32_t unknown[] = { 1004, 4 };
    Recorder untouched;
    EXPECT_EQ (coefficientSets::apply (untouched, unknown, values), 0);
    EXPECT_TRUE (untouched.calls.empty());
}
