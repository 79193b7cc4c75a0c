#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

// The advisory lock that orders the writes of preset files among the
// plug-in's instances, in one process or in several: a save's replacement
// of a file, a pass's check that the file still holds what the pass read
// together with the exchange that puts its rewrite in place, and the
// creation of the default preset. Held around those steps only, it keeps a
// save from landing between another writer's check and exchange, and two
// exchanges from crossing, so no writer ever puts older content back over a
// save.
//
// It is flock() on a descriptor of the folder the replacement happens in,
// opened anew for each hold; no file is made for it. The system ties such a
// lock to the open file description, so two holds exclude each other
// between processes and equally between threads of one process. Where the
// folder cannot be opened for reading or its file system refuses flock() on
// it, the write goes ahead unordered, as it would without the lock; the
// check before an exchange still keeps a pass from writing over a save it
// can see.

// How long one write waits for the lock. The lock is held for a read of one
// file and a rename; only an instance stopped while it held it (a host
// halted in a debugger) keeps it that long. The write is then left undone.
constexpr int presetFolderLockWaitMs = 2000;

// The passes over the folder (an instance's start-up, a refresh of the
// list) only bring index and name entries up to date, which every later
// pass does again: they try the lock once and leave a file for later while
// another holder keeps it, so neither an instance starting nor the editor's
// message thread ever waits on another process. Saves and settings writes,
// which carry the user's own changes, wait boundedly.
constexpr int presetPassLockWaitMs = 0;

// The wait of the writes of one save, pass or settings write: each write
// waits for the lock up to the limit, until one has waited that long in
// vain; from then on each tries the lock once and does not wait, so a stuck
// holder costs a settings write over many files one wait, not one per file.
// A limit of 0 tries the lock once and never waits.
class PresetLockWait
{
public:
    explicit PresetLockWait (int milliseconds = presetFolderLockWaitMs) noexcept
        : limit (std::chrono::milliseconds (milliseconds)) {}

    std::chrono::milliseconds limit;
    bool timedOut = false;
};

class PresetFolderLock
{
public:
    // Takes the folder's lock, waiting for it no longer than the wait allows.
    PresetFolderLock (const juce::File& folder, PresetLockWait& wait);
    ~PresetFolderLock();

    PresetFolderLock (const PresetFolderLock&) = delete;
    PresetFolderLock& operator= (const PresetFolderLock&) = delete;

    // False when another holder kept the lock for longer than the wait
    // allowed: the write is then left undone. True when the lock is held, or
    // when the folder offers none.
    bool mayWrite() const noexcept { return allowed; }

private:
    int descriptor = -1;
    bool allowed = false;
};

// Steps of a preset write that an observer hears of, on the writing thread:
// the folder's lock found taken (the writer then waits for it, as long as
// its wait allows), a pass's
// check that the file still holds what it read, and the pass's exchange.
// They let a test run several writers through one interleaving.
namespace presetwrites
{
enum class Step
{
    lockBusy,
    checked,
    exchanged
};

using Observer = std::function<void (Step, const juce::File&)>;

// Installs the observer (none by default). Set it only while no preset
// write runs.
void setObserver (Observer observer);

void notify (Step step, const juce::File& file);

// Makes every exchange of two files fail as it does on a file system that
// offers none (NFS, SMB, exFAT, many FUSE mounts), so that the rename taking
// its place can be tested where the system has the exchange. Off by
// default; set it only while no preset write runs.
void refuseExchanges (bool refuse) noexcept;
bool exchangesRefused() noexcept;
} // namespace presetwrites
