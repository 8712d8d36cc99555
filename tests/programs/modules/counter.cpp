// A counter with a limit: one initialised and one uninitialised global.
#include "geometry.h"

int gCount;
int gLimit = 100;

int Bump(int step)
{
    gCount += step;
    if (gCount > gLimit)
        gCount = gLimit;
    return gCount;
}

void ResetCount()
{
    gCount = 0;
}
