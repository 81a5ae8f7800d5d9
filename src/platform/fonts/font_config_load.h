// The system's font configuration (fontconfig's configuration files and font caches) loaded ahead
// of the toolkit. The toolkit loads it on the GUI thread when it first lays out a text, which takes
// several milliseconds of every start; loaded on a worker thread while the toolkit starts, it is
// there by then.
#pragma once

// Loads it now, on the calling thread; at once when it is loaded. Two loads at the same time are
// safe, only wasted work: wait for this one to end before the toolkit's first text.
void LoadFontConfig();
