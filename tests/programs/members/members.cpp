// Classes without virtual functions whose members are objects: a constructor
// that builds one member with arguments and one without, and a destructor
// whose members are destroyed after its body.
#include "../runtime/crt.h"

class Part {
public:
    Part(int width, int height);
    Part();
    ~Part();
    int Area() const;

private:
    int width_;
    int height_;
};

class Assembly {
public:
    Assembly(int width, int height, int count);
    ~Assembly();
    int Total() const;

private:
    Part frame_;
    Part spare_;
    int count_;
};

Part::Part(int width, int height) : width_(width), height_(height)
{
}

Part::Part() : width_(0), height_(0)
{
}

Part::~Part()
{
    printf("part %d gone\n", width_);
}

int Part::Area() const
{
    return width_ * height_;
}

Assembly::Assembly(int width, int height, int count) : frame_(width, height), count_(count)
{
    printf("assembly of %d\n", count);
}

Assembly::~Assembly()
{
    printf("assembly of %d gone\n", count_);
}

int Assembly::Total() const
{
    return frame_.Area() + spare_.Area() * count_;
}

int main(int argc, char** argv)
{
    Assembly assembly(argc, argc + 1, 3);
    return assembly.Total();
}
