// Start-up reads and decodes pictures through large temporary buffers; once they are freed, the
// heap keeps their pages unless it is told to give them back.
#pragma once

// Returns the free pages of the heap to the system (a no-op where the C library cannot).
void ReleaseFreedMemory();
