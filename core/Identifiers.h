#pragma once

#include <juce_core/juce_core.h>

// Parameter identifiers, extra-property keys and the fixed names of the
// plug-in's state and files. Built once when the module loads.
namespace ids
{
// Parameters, in layout order.
extern const juce::String infoDump;
extern const juce::String bypass;
extern const juce::String phaseFlip;
extern const juce::String compAttack;
extern const juce::String compRelease;
extern const juce::String compOutput;
extern const juce::String compRatio;
extern const juce::String compScHp;
extern const juce::String compActive;
extern const juce::String compThreshold;
extern const juce::String oversampling;
extern const juce::String analog;
extern const juce::String summing;
extern const juce::String tla;
extern const juce::String tlaMode;
extern const juce::String linkFaders;
extern const juce::String faderL;
extern const juce::String faderR;
extern const juce::String eqLowBandShape;
extern const juce::String eqHighBandShape;
extern const juce::String eqActive;
extern const juce::String eqMultiplier;
extern const juce::String hpf;
extern const juce::String lpf;
extern const juce::String eqLowFreq;
extern const juce::String eqLowMidFreq;
extern const juce::String eqMidHighFreq;
extern const juce::String eqHighFreq;
extern const juce::String eqLowGain;
extern const juce::String eqLowMidGain;
extern const juce::String eqMidHighGain;
extern const juce::String eqHighGain;
extern const juce::String eqTrim;
extern const juce::String input;
extern const juce::String bias;
extern const juce::String gainReduction;
extern const juce::String punch;
extern const juce::String widener;
extern const juce::String smooth;

// Internal values, never host parameters. The model selection writes the
// Analog stage's filter type and step straight into the parameter mirror and
// asks for the stage's settings; the dispatch takes them like any other value.
extern const juce::String analogFilterType;
extern const juce::String analogFilterStep;

// Extra-property keys.
extern const juce::String version;
extern const juce::String presetIndex;
extern const juce::String redDotState;
extern const juce::String width;
extern const juce::String height;
extern const juce::String theme;
extern const juce::String globalTheme;
extern const juce::String presetName;
extern const juce::String fxSwitch;
extern const juce::String meterLPos;
extern const juce::String meterRPos;
} // namespace ids

extern const juce::String productName;
extern const juce::String stateType;
extern const juce::String extraChildType;
extern const juce::String presetExtension;
extern const int presetExtensionLength;

namespace themes
{
extern const juce::String oldTheme;
extern const juce::String newTheme;
extern const juce::String preset;
} // namespace themes
