#pragma once

namespace tallix {

// Hands the heap's free pages back to the system. After a window that read
// a long log has closed, the tray program would otherwise keep the memory
// it no longer uses for the rest of its run.
void releaseFreeMemory();

} // namespace tallix
