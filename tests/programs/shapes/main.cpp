// The example program: builds a few shapes, describes them, prints those
// that can print themselves and removes them again.
#include "shapes.h"
#include "../runtime/crt.h"

// kShapeKinds counts the kinds and sizes the array in main; MakeShape has one case for each kind
// before it.
enum ShapeKind { kRectangle, kSquare, kCircle, kBadge, kTriangle, kBigSquare, kShapeKinds };

Shape* MakeShape(int kind, int size)
{
    switch (kind) {
    case kRectangle:
        return new Rectangle("door", size, size * 2);
    case kSquare:
        return new Square("tile", size);
    case kCircle:
        return new Circle("wheel", size);
    case kBadge:
        return new Badge("medal", size, "well done");
    case kTriangle:
        return new Triangle("ramp", size * 3, size * 4);
    case kBigSquare:
        return new Square("floor", size * 10);
    default:
        // An unknown kind yields null, and main skips it.
        return 0;
    }
}

void Describe(const Shape* shape)
{
    printf("%s #%d is a %s: area %d, perimeter %d\n", shape->Name(), shape->Id(), shape->Kind(),
           shape->Area(), shape->Perimeter());
}

int TotalArea(Shape* const* shapes, int count)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += shapes[i]->Area();
    return total;
}

Shape* Largest(Shape* const* shapes, int count)
{
    Shape* best = 0;
    // bestArea starts at -1, so a shape of area 0 can still be chosen. An empty list returns null,
    // and because the test is strict, ties keep the earlier shape.
    int bestArea = -1;
    for (int i = 0; i < count; ++i) {
        int area = shapes[i]->Area();
        if (area > bestArea) {
            bestArea = area;
            best = shapes[i];
        }
    }
    return best;
}

void PrintAll(Printable* const* items, int count)
{
    for (int i = 0; i < count; ++i)
        items[i]->Print();
}

int main(int argc, char** argv)
{
    Shape* shapes[kShapeKinds];
    int count = 0;
    for (int kind = 0; kind < kShapeKinds; ++kind) {
        // startup passes argc as 1, so the sizes run 1 to 6. The last kind, a square of side 60
        // and area 3600, becomes the largest.
        Shape* shape = MakeShape(kind, argc + kind);
        if (shape)
            shapes[count++] = shape;
    }

    for (int i = 0; i < count; ++i)
        Describe(shapes[i]);
    // Every kind produces a shape here, so the live count is six.
    printf("%d shapes, total area %d\n", Shape::LiveCount(), TotalArea(shapes, count));

    Shape* largest = Largest(shapes, count);
    if (largest) {
        // Shape::Scale ignores the factor, so only rectangles and circles change. The floor square
        // grows to 120 by 120, area 14400.
        largest->Scale(2);
        printf("largest is %s, now %d after scaling\n", largest->Name(), largest->Area());
    }

    // The stack objects are destroyed when main returns, after the heap shapes have been deleted.
    Badge badge("pin", 1, argv[0]);
    Triangle corner("corner", 3, 4);
    Printable* printables[2] = {&badge, &corner};
    PrintAll(printables, 2);

    // Deleting through Shape* runs the derived destructors because ~Shape is virtual.
    for (int i = 0; i < count; ++i)
        delete shapes[i];
    return 0;
}
