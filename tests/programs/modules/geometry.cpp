// Points and the tracker's member functions, which count their moves in
// counter.cpp.
#include "geometry.h"

Point gOrigin = {3, 4};
Point gLast;

int ManhattanLength(int x, int y)
{
    int length = x + y;
    if (length > gLimit)
        ResetCount();
    return length;
}

Tracker::Tracker(int x, int y)
{
    position_.x = x;
    position_.y = y;
    steps_ = 0;
}

void Tracker::MoveTo(int x, int y)
{
    position_.x = x;
    position_.y = y;
    steps_ = Bump(1);
    gLast = position_;
}

int Tracker::Distance() const
{
    return position_.x + position_.y;
}

int Tracker::Steps() const
{
    return steps_;
}
