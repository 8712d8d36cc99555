// Declarations shared by the modules program: a point, a tracker that
// holds one, and the free functions each module offers the others.
#pragma once

struct Point {
    int x;
    int y;
};

class Tracker {
public:
    Tracker(int x, int y);
    void MoveTo(int x, int y);
    int Distance() const;
    int Steps() const;

private:
    int steps_;
    Point position_;
};

// geometry.cpp
int ManhattanLength(int x, int y);
extern Point gOrigin;
extern Point gLast;

// counter.cpp
int Bump(int step);
void ResetCount();
extern int gCount;
extern int gLimit;
