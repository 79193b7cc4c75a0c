#pragma once

#include "dsp/DspContext.h"
#include <juce_dsp/juce_dsp.h>
#include <memory>

// Placeholders of the drive stages: pass audio unchanged until the stages
// themselves are built.
class Q_204
{
public:
    explicit Q_204 (DspContext* ctx) : context (ctx) {}
    virtual ~Q_204() = default;

    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setAmount (float) noexcept {}
    void setMode (int) noexcept {}
    void setCutoff (float) noexcept {}

    DspContext* context;
};

class DrivePair
{
public:
    explicit DrivePair (DspContext* ctx)
        : context (ctx), first (std::make_unique<Q_204> (ctx)), second (std::make_unique<Q_204> (ctx)) {}

    void setup (const juce::dsp::ProcessSpec&, float) {}
    void setAmounts (float, float) noexcept {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    DspContext* context;
    std::unique_ptr<Q_204> first, second;
};

class DriveDifferenceStage
{
public:
    explicit DriveDifferenceStage (DspContext* ctx)
        : context (ctx),
          stageA (std::make_unique<Q_204> (ctx)), stageB (std::make_unique<Q_204> (ctx)),
          stageC (std::make_unique<Q_204> (ctx)), stageD (std::make_unique<Q_204> (ctx)) {}

    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    float cutoff = 20.0f;
    DspContext* context;
    std::unique_ptr<Q_204> stageA, stageB, stageC, stageD;
    float gain = 1.0f;
};
