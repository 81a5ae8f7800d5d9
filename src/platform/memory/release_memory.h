// Start-up reads and decodes pictures through large temporary buffers; once they are freed, the
// heap keeps their pages unless it is told to give them back.
#pragma once

// Returns the free pages of the heap to the system (a no-op where the C library cannot).
void ReleaseFreedMemory();

// Large blocks (pictures, from 128 KB) get mappings of their own for good, so that freeing one
// gives its pages back at once: a skin frees its work picture whenever its window or page is
// hidden. (By default the C library raises that limit to the largest block freed so far, and
// later pictures then come from the heap, whose freed pages it keeps.) Call first thing in main.
void MapLargeBlocksApart();
