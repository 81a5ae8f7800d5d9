/*
 * A plain counter without a lock, whose lowering at zero does nothing.
 */
#include "skin/skin_event.h"

namespace {
int depth = 0;  // GUI thread only
}

bool InSkinEvent() { return depth > 0; }
int SkinEventDepth() { return depth; }
void RaiseSkinEvent() { ++depth; }
void LowerSkinEvent()
{
    if (depth > 0)
        --depth;
}
