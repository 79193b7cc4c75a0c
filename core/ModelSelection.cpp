/*
 * Maps the four switch values to one row of a fixed model table, giving the model's number,
 * saturation cutoff and Analog filter type. Row 0 is the all-zero result returned when no model is
 * selected.
 */
#include "core/ModelSelection.h"

EmulationModel chooseEmulationModel (float a, float s, float t, float m) noexcept
{
    struct Row { int number; float cutoff; float type; };

    static constexpr Row models[] = {
        { 0, 0.0f, 0.0f },
        { 1, 21.0f, 2.0f }, { 2, 11.2f, 2.0f }, { 3, 11.2f, 2.0f }, { 4, 21.0f, 2.0f }, { 5, 16.1f, 0.0f },
        { 6, 23.7f, 0.0f }, { 7, 23.7f, 0.0f }, { 8, 23.7f, 1.0f }, { 9, 9.9f, 2.0f }, { 10, 10.3f, 2.0f },
    };

    // Without "Summing", "TLA" on picks its mode's model; an unknown mode none.
    auto withTla = [t, m] (int mode0, int mode1, int off)
    {
        if (t == 0.0f)
            return off;

        return m == 0.0f ? mode0 : (m == 1.0f ? mode1 : 0);
    };

    int number = 0;

    // Analog 1, Summing 0, TLA 1 and Mode 1 give model 8 (cutoff 23.7, type 1), while TLA 0 gives
    // model 6.
    if (a == 0.0f && s == 1.0f)
        number = t != 0.0f ? 5 : 4;
    else if (a == 0.0f && s == 0.0f)
        number = withTla (2, 3, 1);
    else if (a == 1.0f && s == 1.0f)
        number = t != 0.0f ? 10 : 9;
    else if (a == 1.0f && s == 0.0f)
        number = withTla (7, 8, 6);

    const auto& row = models[number];
    return { row.number, row.cutoff, row.type };
}
