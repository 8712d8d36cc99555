// The shapes that also print themselves (multiple inheritance).
#include "shapes.h"
#include "../runtime/crt.h"

Printable::~Printable()
{
}

Badge::Badge(const char* name, int radius, const char* caption)
    : Circle(name, radius), caption_(caption)
{
}

Badge::~Badge()
{
    printf("badge %s says goodbye\n", caption_);
}

const char* Badge::Kind() const
{
    return "badge";
}

void Badge::Print() const
{
    printf("[%s] (radius %d) \"%s\"\n", name_, radius_, caption_);
}

Triangle::Triangle(const char* name, int base, int height)
    : Shape(name), base_(base), height_(height)
{
}

int Triangle::Area() const
{
    return base_ * height_ / 2;
}

// The hypotenuse is found by counting up to the square root of the sum of
// the squares of the two short sides.
int Triangle::Perimeter() const
{
    int squares = base_ * base_ + height_ * height_;
    int hypotenuse = 0;
    while ((hypotenuse + 1) * (hypotenuse + 1) <= squares)
        ++hypotenuse;
    return base_ + height_ + hypotenuse;
}

const char* Triangle::Kind() const
{
    return "triangle";
}

void Triangle::Print() const
{
    printf("triangle %s: base %d, height %d\n", name_, base_, height_);
}
