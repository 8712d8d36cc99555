// The base class and the single-inheritance shapes.
#include "shapes.h"
#include "../runtime/crt.h"

int Shape::nextId_ = 1;
int Shape::liveCount_ = 0;

// Ids start at 1 and rise with each construction. Together with the destructor, liveCount_ equals
// the shapes constructed minus those destroyed.
Shape::Shape(const char* name) : name_(name), id_(nextId_++)
{
    ++liveCount_;
}

Shape::~Shape()
{
    --liveCount_;
}

const char* Shape::Kind() const
{
    return "shape";
}

// The base version leaves the shape unchanged; Triangle inherits it.
void Shape::Scale(int)
{
}

Rectangle::Rectangle(const char* name, int width, int height)
    : Shape(name), width_(width), height_(height)
{
}

Rectangle::~Rectangle()
{
    // Square inherits this destructor, so squares also print "rectangle ... removed".
    printf("rectangle %s removed\n", name_);
}

int Rectangle::Area() const
{
    return width_ * height_;
}

int Rectangle::Perimeter() const
{
    return 2 * (width_ + height_);
}

const char* Rectangle::Kind() const
{
    return "rectangle";
}

void Rectangle::Scale(int factor)
{
    width_ *= factor;
    height_ *= factor;
}

Square::Square(const char* name, int side) : Rectangle(name, side, side)
{
}

const char* Square::Kind() const
{
    return "square";
}

Circle::Circle(const char* name, int radius) : Shape(name), radius_(radius)
{
}

// Areas and perimeters of circles in whole units, with pi as 314/100.
int Circle::Area() const
{
    // Multiplying before dividing keeps the whole-unit result close. Radius 3 gives 2826 / 100 =
    // 28.
    return radius_ * radius_ * 314 / 100;
}

int Circle::Perimeter() const
{
    // Radius 3 gives 1884 / 100 = 18.
    return 2 * radius_ * 314 / 100;
}

const char* Circle::Kind() const
{
    return "circle";
}

void Circle::Scale(int factor)
{
    radius_ *= factor;
}
