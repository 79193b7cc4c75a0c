#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The share of a new sound rising from 0 to 1 along a raised cosine over a
// set number of samples, mixed against an old sound of the same input. The
// owner keeps both sounds; this only counts the samples and mixes. A start
// may hold the share at 0 for a number of samples first, while a path that
// starts running settles unheard. Audio thread: neither mixing nor starting
// allocates.
//
// A fade may also be turned round while it runs (turnRound): the old sound
// becomes the new one and the share moves back from where it is heard,
// smoothly, never faster in its bend than a raised cosine of the set length.
class RaisedCosineFade
{
public:
    // Ends a fade in progress.
    void setLength (int samples) noexcept
    {
        length = juce::jmax (1, samples);
        remaining = 0;
        held = 0;
        holdTotal = 0;
        steered = false;
    }

    void start (int holdSamples = 0) noexcept
    {
        remaining = length;
        held = holdTotal = juce::jmax (0, holdSamples);
        steered = false;
    }

    bool isRunning() const noexcept { return remaining > 0; }
    // Started, and no sample mixed yet.
    bool isAtStart() const noexcept { return remaining > 0 && ! steered && remaining == length && held == holdTotal; }
    // Whether any of the new sound has been mixed in: false while the share
    // is held at 0, or before the first sample.
    bool newSoundHeard() const noexcept
    {
        return remaining > 0 && (steered || (held == 0 && remaining < length));
    }

    // The owner swaps its two sounds while the fade runs: what was the old
    // sound is the new one from the next sample on. A fade that has mixed
    // nothing of the new sound yet ends (the old sound goes on alone, as if
    // nothing had started); any other moves from the share heard last back
    // to the old sound, so that the share's slope never jumps: the first
    // turn brakes the share's movement, then follows a piece of raised
    // cosine from rest; a later one (the share braking, resting or on its
    // way) eases the share's bend into that of a piece of raised cosine
    // through the share and slope heard, which then takes over. A turn that
    // landed while the share brakes went to such a piece at once, and its
    // bend stepped by up to three times what a plain fade's does.
    void turnRound() noexcept
    {
        if (! newSoundHeard())
        {
            setLength (length);
            return;
        }

        const auto firstTurn = ! steered;

        // A short fade's braking may have run into the old sound: the share
        // rests there.
        if (braking && heardShare <= 0.0)
            heardSpeed = heardBend = 0.0;

        if (firstTurn)
        {
            const auto done = length - remaining;
            heardShare = shareAt (done);
            heardSpeed = heardShare - shareAt (done - 1);
            heardBend = heardSpeed - (shareAt (done - 1) - shareAt (done - 2));
        }

        heardShare = 1.0 - heardShare;
        heardSpeed = -heardSpeed;
        heardBend = -heardBend;
        held = holdTotal = 0;
        remaining = 1;
        steered = true;
        braking = firstTurn && heardSpeed < 0.0;
        easing = ! braking;
        easedSamples = 0;
    }
    int getLength() const noexcept { return length; }

    // buffer := old + share * (buffer - old), sample by sample, over the first
    // `numChannels` channels and `numSamples` samples; past the fade's end the
    // buffer keeps the new sound. The fade moves on by the samples mixed.
    void mix (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& old, int numChannels,
              int numSamples) noexcept
    {
        if (steered)
        {
            mixSteered (buffer, old, numChannels, numSamples);
            return;
        }

        if (held > 0 && remaining > 0)
        {
            const auto holding = juce::jmin (numSamples, held);

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), old.getReadPointer (ch), holding);

            held -= holding;

            if (holding == numSamples)
                return;

            juce::AudioBuffer<double> restOfBuffer (buffer.getArrayOfWritePointers(), numChannels, holding,
                                                    numSamples - holding);
            const juce::AudioBuffer<double> restOfOld (const_cast<double* const*> (old.getArrayOfReadPointers()),
                                                       numChannels, holding, numSamples - holding);
            mix (restOfBuffer, restOfOld, numChannels, numSamples - holding);
            return;
        }

        const auto done = length - remaining;
        const auto mixed = juce::jmin (numSamples, remaining);
        const auto scale = juce::MathConstants<double>::pi / (double) (length + 1);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            const auto* o = old.getReadPointer (ch);

            for (int i = 0; i < mixed; ++i)
            {
                const auto share = 0.5 - 0.5 * std::cos (scale * (double) (done + i + 1));
                x[i] = o[i] + share * (x[i] - o[i]);
            }
        }

        remaining -= juce::jmax (0, mixed);
    }

private:
    int length = 1;
    int remaining = 0;
    int held = 0, holdTotal = 0;

    // After a turn: the share heard last and its last step, and how it moves
    // on: braking (moving away from the new sound, it slows down by at most
    // the raised cosine's largest bend a sample, or by what still stops it
    // short of the old sound), or easing (after a later turn: its bend moves
    // at the same rate to what a piece of raised cosine from here wants; the
    // samples eased so far), then a piece of raised cosine from that share
    // and speed to 1 (angle, step and amplitude, and the samples left).
    bool steered = false, braking = false, easing = false;
    int easedSamples = 0;
    double heardShare = 0.0, heardSpeed = 0.0, heardBend = 0.0;
    double angle = 0.0, angleStep = 0.0, amplitude = 0.0;
    int approachLeft = 0;

    double angleStepOfLength() const noexcept { return juce::MathConstants<double>::pi / (double) (length + 1); }

    double shareAt (int done) const noexcept
    {
        return done <= 0 ? 0.0 : 0.5 - 0.5 * std::cos (angleStepOfLength() * (double) done);
    }

    // The piece of raised cosine 1 - amplitude * (1 + cos angle) through the
    // share heard last with the speed it has, run at the fade's own angle
    // step (rounded to land on 1 after a whole number of samples).
    void planApproach() noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        const auto step = angleStepOfLength();
        const auto distance = 1.0 - heardShare;

        if (distance <= 0.0)
        {
            approachLeft = 0;
            return;
        }

        const auto startAngle = 2.0 * std::atan (juce::jmax (0.0, heardSpeed) / (distance * step));
        approachLeft = juce::jmax (1, (int) std::ceil ((pi - startAngle) / step - 1.0e-9));
        angleStep = (pi - startAngle) / (double) approachLeft;
        angle = startAngle;
        amplitude = distance / (1.0 + std::cos (startAngle));
    }

    // A piece of raised cosine 1 - amplitude * (1 + cos angle) from the
    // share heard last that leaves it with slope `slope` and bend `bend`
    // (per sample, as the curve's own derivatives), landing on 1 after a
    // whole number of samples. Its angle step follows from the three:
    // distance * step^2 = slope^2 / distance + 2 * bend. False, planning
    // nothing, when no such piece runs at between half and twice the fade's
    // angle step, or (if `strict`) when it would move faster than a fade of
    // the set length or bend harder than 1.2 times its largest bend (the
    // step in the bend where it lands is half that).
    bool planBentApproach (double slope, double bend, bool strict) noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        const auto distance = 1.0 - heardShare;
        const auto ownStep = angleStepOfLength();
        const auto largestBend = 0.5 * ownStep * ownStep;

        if (distance <= 0.0 || slope < 0.0)
            return false;

        const auto pull = slope * slope / distance;
        const auto stepSquared = (pull + 2.0 * bend) / distance;

        if (stepSquared < 0.25 * ownStep * ownStep || stepSquared > 4.0 * ownStep * ownStep)
            return false;

        if (strict && pull + bend > 1.2 * largestBend)
            return false;

        if (strict && bend > 0.0 && (pull + bend) * std::sqrt (distance / (pull + 2.0 * bend)) > 0.5 * ownStep)
            return false;

        // The start angle where the piece has that slope at the rounded step:
        // tan (angle / 2) * (pi - angle) = slope * samples / distance, which
        // rises from 0 to 2 over [0, pi).
        const auto exactStep = std::sqrt (stepSquared);
        const auto exactAngle = 2.0 * std::atan (slope / (distance * exactStep));
        auto samples = juce::jmax (1, (int) std::lround ((pi - exactAngle) / exactStep));
        auto target = slope * (double) samples / distance;

        while (target >= 1.999 && samples > 1)
            target = slope * (double) --samples / distance;

        if (target >= 1.999)
            return false;

        auto low = 0.0, high = pi;

        for (int i = 0; i < 60; ++i)
        {
            const auto mid = 0.5 * (low + high);

            if (std::tan (0.5 * mid) * (pi - mid) < target)
                low = mid;
            else
                high = mid;
        }

        angle = 0.5 * (low + high);
        angleStep = (pi - angle) / (double) samples;
        approachLeft = samples;
        amplitude = distance / (1.0 + std::cos (angle));
        return true;
    }

    // The next sample's share after a turn; false once the fade is over.
    bool nextSteeredShare() noexcept
    {
        if (easing)
        {
            // As braking does, the bend moves by a sixteenth of the largest
            // a sample: towards what stops a share moving away from the new
            // sound, or towards the bend of the raised cosine of the fade's
            // own speed through the share and slope heard (planned afresh
            // each sample). As soon as a piece of raised cosine with the
            // bend reached fits, it takes over. A fade shorter than 128
            // samples (rates below 25.6 kHz) moves it faster, in 1/8 of the
            // fade at most, or its share runs into the ends.
            const auto step = angleStepOfLength();
            const auto largestBend = 0.5 * step * step;
            const auto rate = largestBend * juce::jmax (1.0 / 16.0, 8.0 / (double) length);
            const auto distance = 1.0 - heardShare;

            if (distance <= 0.0)
                return false;

            // The slope at the last sample, from its last two steps.
            const auto slope = heardSpeed + 0.5 * heardBend;
            const auto wanted = slope < 0.0
                                    ? juce::jmax (largestBend, 1.25 * slope * slope / (2.0 * juce::jmax (heardShare, 1.0e-12)))
                                    : 0.5 * (distance * step * step - slope * slope / distance);
            const auto bend = juce::jlimit (heardBend - rate, heardBend + rate, wanted);

            // A piece that bends a little harder is taken rather than easing
            // on for long or beyond a fade's speed.
            if (planBentApproach (slope, bend, easedSamples < 16 && std::abs (heardSpeed + bend) <= 0.5 * step))
            {
                easing = false;
            }
            else
            {
                ++easedSamples;
                heardSpeed += bend;
                heardBend = bend;
                heardShare += heardSpeed;

                // Only a fade far shorter than a few hundred samples gets
                // here: at either end the share comes to rest (and at 1 the
                // fade is over).
                if (heardShare <= 0.0 || heardShare >= 1.0)
                {
                    heardShare = juce::jlimit (0.0, 1.0, heardShare);
                    heardSpeed = heardBend = 0.0;
                }

                return true;
            }
        }
        else if (braking)
        {
            // The bend moves from the one heard towards the raised cosine's
            // largest, or what stops the share short of the old sound if
            // that is more, by a sixteenth of the largest a sample: a step
            // in the bend is what a fade puts above a few kHz, and a turn
            // should put there no more than a plain fade does.
            const auto step = angleStepOfLength();
            const auto largestBend = 0.5 * step * step;
            const auto needed = juce::jmax (largestBend,
                                            1.25 * heardSpeed * heardSpeed / (2.0 * juce::jmax (heardShare, 1.0e-12)));
            const auto rate = largestBend / 16.0;
            const auto bend = juce::jlimit (heardBend - rate, heardBend + rate, needed);

            if (heardSpeed + bend < 0.0)
            {
                heardSpeed += bend;
                heardBend = bend;
                heardShare = juce::jmax (0.0, heardShare + heardSpeed);
                return true;
            }

            // The approach starts from rest; the speed heard stays what the
            // next bend is measured from, should the fade turn again.
            braking = false;

            if (heardShare <= 0.0)
                heardSpeed = 0.0;

            planApproach();
        }

        if (approachLeft <= 0)
            return false;

        angle += angleStep;
        --approachLeft;
        const auto next = approachLeft == 0 ? 1.0 : 1.0 - amplitude * (1.0 + std::cos (angle));
        heardBend = (next - heardShare) - heardSpeed;
        heardSpeed = next - heardShare;
        heardShare = next;
        return true;
    }

    void mixSteered (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& old, int numChannels,
                     int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (! nextSteeredShare())
            {
                setLength (length);
                return;
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                const auto o = old.getReadPointer (ch)[i];
                x[i] = o + heardShare * (x[i] - o);
            }

            if (approachLeft == 0 && ! braking && ! easing)
            {
                setLength (length);
                return;
            }
        }
    }
};
