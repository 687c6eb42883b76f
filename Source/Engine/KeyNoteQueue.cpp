#include "KeyNoteQueue.h"

bool KeyNoteQueue::push (Event event) noexcept
{
    // Presses leave room for the releases of every note they started.
    if (event.down && fifo.getFreeSpace() <= capacity / 2)
        return false;

    const auto scope = fifo.write (1);

    if (scope.blockSize1 > 0)
        events[(size_t) scope.startIndex1] = event;
    else if (scope.blockSize2 > 0)
        events[(size_t) scope.startIndex2] = event;
    else
        return false;

    return true;
}
