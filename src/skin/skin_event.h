// The process-wide count of running skin item callbacks: InSkinEvent() is true while a callback
// of any skin runs. Raised before and lowered after each callback, so it nests.
#pragma once

bool InSkinEvent();
int SkinEventDepth();
void RaiseSkinEvent();
void LowerSkinEvent();  // never below 0

class SkinEventScope {
public:
    SkinEventScope() { RaiseSkinEvent(); }
    ~SkinEventScope() { LowerSkinEvent(); }
    SkinEventScope(const SkinEventScope&) = delete;
    SkinEventScope& operator=(const SkinEventScope&) = delete;
};
