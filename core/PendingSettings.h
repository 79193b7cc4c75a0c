#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The hand-over of settings between threads (see ProcessingChainBlock.cpp): bits for
// the settings the audio thread applies at the start of a block, a request
// per equaliser band, and bits for the work only the message thread may do
// (the host's latency report, the model fade).
// Raising and taking are single atomic operations; no thread waits.
class PendingSettings
{
public:
    enum Setting : std::uint32_t
    {
        pendingCompAttack      = 1u << 0,
        pendingCompRelease     = 1u << 1,
        pendingCompLaw         = 1u << 2,
        pendingScHighPass      = 1u << 3,
        pendingHighPass        = 1u << 4,
        pendingLowPass         = 1u << 5,
        pendingSmooth          = 1u << 6,
        pendingAnalogStage     = 1u << 7,
        pendingEqPrepare       = 1u << 8,
        pendingLatencyDelays   = 1u << 9,
        pendingClearReduction  = 1u << 10
    };

    enum MessageTask : std::uint32_t
    {
        taskReportLatency      = 1u << 0,
        taskModelFade          = 1u << 3
    };

    enum BandRequest : int { bandNoRequest = 0, bandRecompute = 1, bandFlatten = 2 };

    void raiseSettings (std::uint32_t settings) noexcept { pendingSettings.fetch_or (settings, std::memory_order_acq_rel); }
    std::uint32_t takeSettings() noexcept { return pendingSettings.exchange (0, std::memory_order_acq_rel); }
    bool anySettings() const noexcept { return pendingSettings.load (std::memory_order_acquire) != 0; }

    void raiseTasks (std::uint32_t tasks) noexcept { pendingMessageTasks.fetch_or (tasks, std::memory_order_acq_rel); }
    std::uint32_t takeTasks() noexcept { return pendingMessageTasks.exchange (0, std::memory_order_acq_rel); }

    void requestBand (int band, BandRequest request) noexcept
    {
        pendingBandRequests[(size_t) band].store ((int) request, std::memory_order_release);
    }

    BandRequest takeBandRequest (int band) noexcept
    {
        return (BandRequest) pendingBandRequests[(size_t) band].exchange (bandNoRequest, std::memory_order_acq_rel);
    }

private:
    std::atomic<std::uint32_t> pendingSettings { 0 };
    std::atomic<std::uint32_t> pendingMessageTasks { 0 };
    std::array<std::atomic<int>, 4> pendingBandRequests { 0, 0, 0, 0 };
};
