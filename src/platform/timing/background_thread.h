// Work that may run beside the GUI thread but must not slow it: a thread that reads files ahead
// while the program starts gives the CPU to the program's other threads and to the display server
// whenever they want it, and takes what is left.
#pragma once

// Lowers the calling thread's priority for the rest of its life (a no-op where that fails).
void LowerThreadPriority();
