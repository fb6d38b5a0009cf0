// The progress of "Read All", worked out from the queue count as the engine reports it: the bar's maximum
// is the count right after the reads were queued, and the bar steps by one each time the count falls
// below the threshold, which starts at 68 and then follows the count (75 reads: the first step comes
// when 67 are left). The load is over once the queue is empty and the last answer is in; anything queued
// meanwhile is waited for too.
#pragma once

class TReadAllProgress
{
public:
    static constexpr int FirstThreshold = 68;

    void Start(int queueCount);
    // The queue count or the line changed. Returns true when the load has just ended.
    bool Update(int queueCount, bool lineIdle);
    void Stop() { FRunning = false; }

    bool Running() const { return FRunning; }
    int Maximum() const { return FMaximum; }
    int Position() const { return FPosition; }

private:
    bool FRunning = false;
    int FMaximum = 0;
    int FPosition = 0;
    int FThreshold = FirstThreshold;
};
