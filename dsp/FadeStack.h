#pragma once

#include "dsp/RaisedCosineFade.h"

#include <algorithm>
#include <array>

// The old sounds that a run of switches leaves playing out, each with the
// crossfade that leaves it. A switch during a crossfade moves on from what is
// heard: the sound heard until then (the older sounds mixed as far as their
// fades have come, and the current one's copy on top) becomes the old sound
// of a new crossfade, while the fades under it run on as they were. So no
// switch, however close to the one before, moves the output by a step.
//
// Levels count from the oldest (0) up; each level is a slot of the owner's
// (a second instance and its buffer), which the owner fills with the level's
// sound of the block before mix() folds them. A level whose fade is over is
// heard no more, and neither is anything under it: the levels drop out
// oldest first. `capacity` levels at most: the owner asks hasRoom() before a
// switch it can hold back; a push onto a full stack drops the oldest level
// (a step, the last resort). Audio thread, except setLength; nothing
// allocates.
template <int capacity>
class FadeStack
{
public:
    static_assert (capacity >= 1);

    FadeStack() noexcept { setLength (1); }

    // Ends every fade: nothing plays out.
    void setLength (int samples) noexcept
    {
        for (auto& fade : fades)
            fade.setLength (samples);

        for (int i = 0; i < capacity; ++i)
            order[(size_t) i] = i;

        count = 0;
    }

    bool isRunning() const noexcept { return count > 0; }
    int size() const noexcept { return count; }
    // The slot of level `level` (0 the oldest).
    int slot (int level) const noexcept { return order[(size_t) level]; }

    // Whether the newest crossfade has mixed nothing yet: a switch now
    // changes nothing that was heard, and the sound before the last switch
    // stays the old one.
    bool newestAtStart() const noexcept { return count > 0 && fades[(size_t) slot (count - 1)].isAtStart(); }

    // Whether a switch now can be played out from what is heard.
    bool hasRoom() const noexcept { return count < capacity || newestAtStart(); }

    // A new level on top, its crossfade at its start; returns its slot.
    int push() noexcept
    {
        if (count == capacity)
            drop (1);

        const auto s = slot (count++);
        fades[(size_t) s].start();
        return s;
    }

    // Folds the levels' sounds of the block (`soundOf (slot)`, a buffer of
    // at least `numChannels` channels and `numSamples` samples each; they
    // are overwritten) from the oldest up, and moves `heard`, the current
    // sound, from the result along the newest crossfade. Then drops what is
    // over.
    template <typename SoundOf>
    void mix (juce::AudioBuffer<double>& heard, SoundOf&& soundOf, int numChannels, int numSamples) noexcept
    {
        if (count == 0)
            return;

        for (int level = 1; level < count; ++level)
            fades[(size_t) slot (level - 1)].mix (soundOf (slot (level)), soundOf (slot (level - 1)), numChannels,
                                                  numSamples);

        fades[(size_t) slot (count - 1)].mix (heard, soundOf (slot (count - 1)), numChannels, numSamples);

        for (int level = count; --level >= 0;)
            if (! fades[(size_t) slot (level)].isRunning())
            {
                drop (level + 1);
                break;
            }
    }

private:
    std::array<RaisedCosineFade, (size_t) capacity> fades;
    std::array<int, (size_t) capacity> order {};
    int count = 0;

    // The oldest `levels` levels stop; their slots become free.
    void drop (int levels) noexcept
    {
        std::rotate (order.begin(), order.begin() + levels, order.begin() + count);
        count -= levels;
    }
};
