// Constructors and destructors built with optimisation, and main, which
// calls every function of the program.
#include "rewrites.h"

Pair::Pair(int a, int b) : first(a), second(b) {}

Holder::Holder(int a, int b) : pair_(a, b) {}

int Holder::Sum() const { return pair_.first + pair_.second; }

Named::~Named() { puts(text); }

Owner::~Owner() { puts("owner gone"); }

Gadget::~Gadget() { puts("gadget gone"); }

// Treats raw storage as a Widget: it sets both fields without running a constructor and returns
// the same address.
Widget* InitWidget(void* place, int value)
{
    Widget* widget = static_cast<Widget*>(place);
    widget->value = value;
    widget->spare = 0;
    return widget;
}

int main()
{
    int values[3] = {1, 2, 3};
    int total = AddInto(1, 2) + SumPointer(values, 3) + Same(1, 2) + Different(3, 3) + Choose(1, 4, 5);
    BothPositive(total, 1);
    Widget* widget = MakeWidget(total);
    total += Pick(widget->value) + SumInts(3, 1, 2, 3);
    Holder holder(total, 2);
    Big a = {{1, 2, 3, 4, 5}};
    Big b;
    CopyBig(b, a);
    {
        Owner owner;
        owner.id = holder.Sum() + b.cells[4];
        owner.name.text = "name gone";
    }
    // The Gadget is created here and handed straight to DropGadget; main keeps no pointer to it.
    DropGadget(new Gadget);
    total += SameFlag(total, 3) + Scaled(total);
    return total;
}
