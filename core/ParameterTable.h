#pragma once

#include "core/ChoiceTables.h"
#include "core/Identifiers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <utility>

// Positions of the parameter mirror: one per parameter of the layout and per
// internal value passed through parameterChanged. The positions are the
// processor's own; everything else about a value lives in parameterTable.
namespace mirror
{
enum Index
{
    bypass, phaseFlip, infoDump, compActive, compRatio, compScHp, compThreshold, compAttack,
    compRelease, compOutput, lpf, hpf, oversampling, analog, summing, tla, tlaMode, faderL,
    faderR, linkFaders, input, eqLowBandShape, eqHighBandShape, eqLowFreq, eqLowMidFreq,
    eqMidHighFreq, eqHighFreq, eqLowGain, eqLowMidGain, eqMidHighGain, eqHighGain, eqTrim,
    eqMultiplier, eqActive, fxSwitch, analogFilterType, analogFilterStep, bias, gainReduction,
    punch, widener, smooth,
    count
};
} // namespace mirror

namespace params
{
// How a value is shown.
enum class ValueText
{
    blank, onOff, twoState, twoDecimal, decibels, plainNumber, ratio, filterStep,
    bandFrequency, bandGain, multiplier
};

// How a typed text is read when it matches none of the shown texts.
enum class Reading { number, threshold };

// What the dispatch does after storing the value in its mirror entry.
enum class Action
{
    ignored, // not dispatched: nothing is stored
    storeOnly, bypass, oversampling, compAttack, compThreshold, compRatio, compScHp, compRelease,
    compActive, highPass, lowPass, model, smooth, analogStage, eqActive,
    gainRamp // sets the targets of the row's gain ramps (its GainRamps column)
};

// The gain ramps a value drives, each at the gain of the value in dB ("BIAS"
// drives two: the pre-drive ramp at +dB, the post-drive ramp at -dB). The
// dispatch sets their targets; a preparation makes them jump there.
enum class GainRamps { none, input, bias, compOutput, eqTrim, faderL, faderR };

// Whether a change of the value marks the state as modified: values the
// processor sends itself (the model's Analog-stage values, the "GR" meter
// feed) are not edits.
enum class Marks { modified, nothing };

// The host's category of a parameter.
enum class Category { generic, gainReductionMeter };

// Which host builds show the value as a parameter.
enum class Exposure { everyBuild, aaxOnly, internal };

// The equaliser band a value belongs to and its role in the band.
enum class BandRole { none, frequency, gain, shape, multiplier };

struct Range
{
    float minValue = 0.0f, maxValue = 1.0f, step = 1.0f, skew = 1.0f;
    bool symmetricSkew = false;
};

struct Text
{
    ValueText rule = ValueText::plainNumber;
    const char* onText = nullptr;                      // twoState: shown above 0.5
    const char* offText = nullptr;                     // twoState: shown at or below 0.5
    const juce::StringArray* stepTexts = nullptr;      // filterStep
    const juce::Array<float>* stepValues = nullptr;    // bandFrequency
};

struct Band
{
    int band = -1; // 0 low, 1 low-mid, 2 mid-high, 3 high; -1 none or all
    BandRole role = BandRole::none;
};

struct Row
{
    const juce::String* id;
    const char* name;
    mirror::Index entry;
    Range range;
    float defaultValue;
    Text text;
    Reading reading;
    Action action;
    Band band;
    Exposure exposure;
    GainRamps ramps;
    Marks marks;
    Category category;

    // Whole-number steps: switches and stepped choices.
    constexpr bool isStepped() const noexcept { return range.step >= 1.0f; }
};

constexpr Range steps (float minValue, float maxValue) { return { minValue, maxValue, 1.0f, 1.0f, false }; }
constexpr Range continuous (float minValue, float maxValue, float step = 0.01f, float skew = 1.0f, bool symmetric = false)
{
    return { minValue, maxValue, step, skew, symmetric };
}

constexpr Text shown (ValueText rule) { return { rule, nullptr, nullptr, nullptr, nullptr }; }
constexpr Text twoState (const char* onText, const char* offText) { return { ValueText::twoState, onText, offText, nullptr, nullptr }; }
constexpr Text filterStep (const juce::StringArray& texts) { return { ValueText::filterStep, nullptr, nullptr, &texts, nullptr }; }
constexpr Text bandFrequency (const juce::Array<float>& values) { return { ValueText::bandFrequency, nullptr, nullptr, nullptr, &values }; }

constexpr Band noBand {};
constexpr Band allBands { -1, BandRole::multiplier };
constexpr Band bandOf (int band, BandRole role) { return { band, role }; }

using V = ValueText;
using A = Action;
using R = BandRole;
using G = GainRamps;
using C = Category;

// Every value that reaches parameterChanged: the host parameters in layout
// order, then the internal values. The layout (with the host categories), the
// mirror's initial values, the dispatch (with the gain ramps it drives and the
// modified mark), the preparation's ramp jumps and the band lists all read
// this table. The editor does not: its controls are bound to the layout's
// parameters by identifier, through a list of its own (PluginGUI.cpp).
inline constexpr Row parameterTable[] = {
    { &ids::infoDump,        "InfoDump",      mirror::infoDump,        steps (0, 1),             0, shown (V::blank),                   Reading::number,    A::ignored,       noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::bypass,          "Bypass",        mirror::bypass,          steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::bypass,        noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::phaseFlip,       "Polarity Flip", mirror::phaseFlip,       steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::storeOnly,     noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compAttack,      "Attack",        mirror::compAttack,      continuous (-10, 10),     0, shown (V::twoDecimal),              Reading::number,    A::compAttack,    noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compRelease,     "Release",       mirror::compRelease,     continuous (-10, 10),     0, shown (V::twoDecimal),              Reading::number,    A::compRelease,   noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compOutput,      "Comp Out",      mirror::compOutput,      continuous (-12, 12),     0, shown (V::decibels),                Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::compOutput, Marks::modified, C::generic },
    { &ids::compRatio,       "Ratio",         mirror::compRatio,       steps (0, 1),             0, shown (V::ratio),                   Reading::number,    A::compRatio,     noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compScHp,        "SC/HP",         mirror::compScHp,        steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::compScHp,      noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compActive,      "Comp Actv",     mirror::compActive,      steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::compActive,    noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::compThreshold,   "Threshold",     mirror::compThreshold,   continuous (-50, 0, 0.01f, 1.1f), 0, shown (V::twoDecimal),      Reading::threshold, A::compThreshold, noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::oversampling,    "OS SW",         mirror::oversampling,    steps (0, 1),             1, shown (V::onOff),                   Reading::number,    A::oversampling,  noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::analog,          "Analog",        mirror::analog,          steps (0, 1),             0, twoState ("Solvane", "Brisko"),     Reading::number,    A::model,         noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::summing,         "Summing",       mirror::summing,         steps (0, 1),             0, twoState ("2 Ch", "8 Ch"),          Reading::number,    A::model,         noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::tla,             "TLA",           mirror::tla,             steps (0, 1),             1, shown (V::onOff),                   Reading::number,    A::model,         noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::tlaMode,         "TLA Mode",      mirror::tlaMode,         steps (0, 1),             0, twoState ("MOD2", "MOD1"),          Reading::number,    A::model,         noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::linkFaders,      "Link Faders",   mirror::linkFaders,      steps (0, 1),             1, shown (V::onOff),                   Reading::number,    A::storeOnly,     noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::faderL,          "L Fader",       mirror::faderL,          continuous (-12, 12, 0.01f, 0.7f, true), 0, shown (V::decibels), Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::faderL,     Marks::modified, C::generic },
    { &ids::faderR,          "R Fader",       mirror::faderR,          continuous (-12, 12, 0.01f, 0.7f, true), 0, shown (V::decibels), Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::faderR,     Marks::modified, C::generic },
    { &ids::eqLowBandShape,  "EQ L Band",     mirror::eqLowBandShape,  steps (0, 1),             1, twoState ("Peak", "Lowshelf"),      Reading::number,    A::storeOnly,     bandOf (0, R::shape),        Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqHighBandShape, "EQ H Band",     mirror::eqHighBandShape, steps (0, 1),             1, twoState ("Peak", "Highshelf"),     Reading::number,    A::storeOnly,     bandOf (3, R::shape),        Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqActive,        "EQ ACTV",       mirror::eqActive,        steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::eqActive,      noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqMultiplier,    "EQ Mult.",      mirror::eqMultiplier,    steps (0, 2),             2, shown (V::multiplier),              Reading::number,    A::storeOnly,     allBands,                    Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::hpf,             "HPF",           mirror::hpf,             steps (0, 4),             0, filterStep (hpfTexts),              Reading::number,    A::highPass,      noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::lpf,             "LPF",           mirror::lpf,             steps (0, 4),             4, filterStep (lpfTexts),              Reading::number,    A::lowPass,       noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqLowFreq,       "EQ L Freq",     mirror::eqLowFreq,       steps (0, 6),             0, bandFrequency (eqLowFrequencies),     Reading::number,  A::storeOnly,     bandOf (0, R::frequency),    Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqLowMidFreq,    "EQ LM Freq",    mirror::eqLowMidFreq,    steps (0, 6),             0, bandFrequency (eqLowMidFrequencies),  Reading::number,  A::storeOnly,     bandOf (1, R::frequency),    Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqMidHighFreq,   "EQ MH Freq",    mirror::eqMidHighFreq,   steps (0, 6),             0, bandFrequency (eqMidHighFrequencies), Reading::number,  A::storeOnly,     bandOf (2, R::frequency),    Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqHighFreq,      "EQ H Freq",     mirror::eqHighFreq,      steps (0, 6),             0, bandFrequency (eqHighFrequencies),    Reading::number,  A::storeOnly,     bandOf (3, R::frequency),    Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqLowGain,       "EQ L Gain",     mirror::eqLowGain,       steps (-5, 5),            0, shown (V::bandGain),                Reading::number,    A::storeOnly,     bandOf (0, R::gain),         Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqLowMidGain,    "EQ LM Gain",    mirror::eqLowMidGain,    steps (-5, 5),            0, shown (V::bandGain),                Reading::number,    A::storeOnly,     bandOf (1, R::gain),         Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqMidHighGain,   "EQ MH Gain",    mirror::eqMidHighGain,   steps (-5, 5),            0, shown (V::bandGain),                Reading::number,    A::storeOnly,     bandOf (2, R::gain),         Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqHighGain,      "EQ H Gain",     mirror::eqHighGain,      steps (-5, 5),            0, shown (V::bandGain),                Reading::number,    A::storeOnly,     bandOf (3, R::gain),         Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::eqTrim,          "EQ Trim Out",   mirror::eqTrim,          continuous (-12, 12),     0, shown (V::decibels),                Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::eqTrim,     Marks::modified, C::generic },
    { &ids::input,           "Input",         mirror::input,           continuous (-12, 12),     0, shown (V::decibels),                Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::input,      Marks::modified, C::generic },
    { &ids::bias,            "BIAS",          mirror::bias,            continuous (-36, 36),     0, shown (V::decibels),                Reading::number,    A::gainRamp,      noBand,                      Exposure::everyBuild, G::bias,       Marks::modified, C::generic },
    { &ids::gainReduction,   "GR",            mirror::gainReduction,   continuous (0, 1, 0.001f), 1, shown (V::plainNumber),            Reading::number,    A::ignored,       noBand,                      Exposure::aaxOnly,    G::none,       Marks::nothing,  C::gainReductionMeter },
    { &ids::punch,           "Punch",         mirror::punch,           steps (0, 3),             0, shown (V::plainNumber),             Reading::number,    A::storeOnly,     noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::widener,         "Widener",       mirror::widener,         steps (0, 1),             1, shown (V::onOff),                   Reading::number,    A::storeOnly,     noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },
    { &ids::smooth,          "Smooth",        mirror::smooth,          steps (0, 1),             0, shown (V::onOff),                   Reading::number,    A::smooth,        noBand,                      Exposure::everyBuild, G::none,       Marks::modified, C::generic },

    // Internal values: the audio-dimming setting, and the Analog-stage filter
    // type and step, which the model selection writes into the mirror itself.
    { &ids::fxSwitch,         "",             mirror::fxSwitch,         steps (0, 1),            1, shown (V::plainNumber),             Reading::number,    A::storeOnly,     noBand,                      Exposure::internal,   G::none,       Marks::modified, C::generic },
    { &ids::analogFilterType, "",             mirror::analogFilterType, steps (0, 3),            3, shown (V::plainNumber),             Reading::number,    A::analogStage,   noBand,                      Exposure::internal,   G::none,       Marks::nothing,  C::generic },
    { &ids::analogFilterStep, "",             mirror::analogFilterStep, steps (0, 2),            0, shown (V::plainNumber),             Reading::number,    A::analogStage,   noBand,                      Exposure::internal,   G::none,       Marks::nothing,  C::generic },
};

inline constexpr std::size_t parameterCount = std::size (parameterTable);
static_assert (parameterCount == (std::size_t) mirror::count, "one row per mirror entry");

// The row of a mirror entry.
constexpr const Row& rowOf (mirror::Index entry)
{
    for (const auto& row : parameterTable)
        if (row.entry == entry)
            return row;

    return parameterTable[0];
}

namespace detail
{
// The number of rows that `matches` picks.
template <typename Matches>
constexpr int countRows (Matches matches)
{
    int rows = 0;

    for (const auto& row : parameterTable)
        if (matches (row))
            ++rows;

    return rows;
}

constexpr bool everyEntryHasOneRow()
{
    for (int entry = 0; entry < (int) mirror::count; ++entry)
        if (countRows ([entry] (const Row& row) { return (int) row.entry == entry; }) != 1)
            return false;

    return true;
}

// Every gain ramp has one row that drives it, and a row drives ramps exactly
// when its action is to set them.
constexpr bool everyRampHasOneRow()
{
    for (int ramps = (int) GainRamps::input; ramps <= (int) GainRamps::faderR; ++ramps)
        if (countRows ([ramps] (const Row& row) { return (int) row.ramps == ramps; }) != 1)
            return false;

    return countRows ([] (const Row& row) { return (row.action == Action::gainRamp) != (row.ramps != GainRamps::none); }) == 0;
}

// A value every build shows to the user is an edit; only values the user
// cannot set may leave the modified mark alone.
constexpr bool onlyHiddenValuesLeaveTheMark()
{
    return countRows ([] (const Row& row) { return row.marks == Marks::nothing && row.exposure == Exposure::everyBuild; }) == 0;
}

// One gain-reduction meter, fed by the processor rather than dispatched, so
// it neither marks the state nor reaches the processing.
constexpr bool oneUndispatchedMeter()
{
    const auto meters = countRows ([] (const Row& row) { return row.category == Category::gainReductionMeter; });
    const auto dispatchedOrMarking = countRows ([] (const Row& row)
    {
        return row.category == Category::gainReductionMeter
               && (row.action != Action::ignored || row.marks != Marks::nothing);
    });

    return meters == 1 && dispatchedOrMarking == 0;
}

template <std::size_t... entries>
std::array<std::atomic<float>, sizeof... (entries)> initialMirror (std::index_sequence<entries...>)
{
    return { { rowOf ((mirror::Index) entries).defaultValue... } };
}
} // namespace detail

static_assert (detail::everyEntryHasOneRow(), "every mirror entry belongs to exactly one row");
static_assert (detail::everyRampHasOneRow(), "every gain ramp is driven by one row, and only by its action");
static_assert (detail::onlyHiddenValuesLeaveTheMark(), "a value the user sets marks the state as modified");
static_assert (detail::oneUndispatchedMeter(), "one gain-reduction meter, neither dispatched nor an edit");

// The mirror entries of one equaliser band (frequency, gain and, for the low
// and high bands, the shape switch; -1 where a band has none).
constexpr int bandEntry (int band, BandRole role)
{
    for (const auto& row : parameterTable)
        if (row.band.band == band && row.band.role == role)
            return (int) row.entry;

    return -1;
}

// The row whose identifier equals id exactly, or nullptr.
const Row* findRow (const juce::String& id) noexcept;

// The parameter mirror at its initial values.
using Mirror = std::array<std::atomic<float>, mirror::count>;
inline Mirror initialMirror() { return detail::initialMirror (std::make_index_sequence<mirror::count>()); }
} // namespace params
