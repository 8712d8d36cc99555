// Three modules that call one another: main moves a tracker, which counts
// in counter.cpp and measures in geometry.cpp.
#include "geometry.h"

int gRuns = 2;
int gResult;

int main()
{
    Tracker tracker(gOrigin.x, gOrigin.y);
    tracker.MoveTo(gRuns, 5);
    gResult = tracker.Distance();
    if (ManhattanLength(gLast.x, gLast.y) > gResult)
        ResetCount();
    return tracker.Steps();
}
