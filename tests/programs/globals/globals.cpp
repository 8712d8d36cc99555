// Initialised global data and arrays: numbers, strings, tables of strings and
// structures, a two-dimensional array, function-pointer tables, a union,
// uninitialised data, static locals and a global object with a constructor
// and a destructor.
#include "../runtime/crt.h"

enum Color { kRed = 1, kGreen = 2, kBlue = 4 };

struct Employee {
    const char* name;
    int age;
    short department;
    char grade;
};

struct Config {
    int width;
    int height;
    const char* title;
    Color background;
};

union Value {
    int asInt;
    float asFloat;
    unsigned char bytes[4];
};

int gCounter = 7;
// As globals without initialisers, gUninitialised and gZeroTable start as zero.
int gUninitialised;
int gZeroTable[16];
const int kPrimes[10] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
int gSquares[8] = {0, 1, 4, 9, 16, 25, 36, 49};
// The array's size comes from the literal, terminator included, and its characters are writable.
char gGreeting[] = "Hello, globals";
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
Employee gStaff[3] = {{"Ada", 36, 10, 'A'}, {"Brian", 29, 20, 'B'}, {"Carla", 41, 10, 'A'}};
// Points into gStaff, so the manager is "Carla".
Employee* gManager = &gStaff[2];
double gRates[4] = {0.5, 1.25, 2.75, 10.0};
int gMatrix[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
// Summed as unsigned values: 0 + 127 + 128 + 255 + 16 + 1 = 527.
unsigned char gBytes[6] = {0x00, 0x7F, 0x80, 0xFF, 0x10, 0x01};
// Sums to -1 + 300 - 32768 + 32767 + 12 = 310.
short gShorts[5] = {-1, 300, -32768, 32767, 12};
Config gConfig = {640, 480, "Main window", kGreen};
// The initialiser sets the first member, asInt. On little-endian x86, bytes[3] is its top byte,
// 0x3F (63), which ValueHighByte returns.
Value gValue = {0x3F800000};
Color gColor = kBlue;
// static gives internal linkage. HiddenValue post-increments it, so its first call returns 42.
static int sHidden = 42;
const char* gMessage = "pointer to a literal";

int Double(int value)
{
    return value * 2;
}

int Square(int value)
{
    return value * value;
}

int Negate(int value)
{
    return -value;
}

// ApplyHandler picks from these in table order: index 0 doubles, 1 squares, 2 negates.
int (*gHandlers[3])(int) = {Double, Square, Negate};

// A global object: its constructor runs before main, its destructor after.
class Registry {
public:
    Registry();
    ~Registry();
    int Register(const char* name);
    int Size() const;

private:
    const char* names_[8];
    int size_;
};

// Starts empty, with all eight slots cleared.
Registry::Registry() : size_(0)
{
    for (int i = 0; i < 8; ++i)
        names_[i] = 0;
}

Registry::~Registry()
{
    printf("registry had %d names\n", size_);
}

// Returns the slot index given to the name, or -1 once all eight are used. Only the pointer is
// stored.
int Registry::Register(const char* name)
{
    if (size_ == 8)
        return -1;
    names_[size_] = name;
    return size_++;
}

int Registry::Size() const
{
    return size_;
}

// Constructed before main runs; its destructor runs after main returns, printing "registry had 2
// names" after main's two Register calls.
Registry gRegistry;

int SumPrimes()
{
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += kPrimes[i];
    return sum;
}

int LookupSquare(int index)
{
    if (index < 0 || index >= 8)
        return -1;
    return gSquares[index];
}

const char* DayName(int day)
{
    // day % 7 wraps, so 8 gives "Monday".
    return kDayNames[day % 7];
}

// A linear strcmp search; it returns a null pointer when no name matches, which main checks before
// use.
Employee* FindEmployee(const char* name)
{
    for (int i = 0; i < 3; ++i) {
        if (strcmp(gStaff[i].name, name) == 0)
            return &gStaff[i];
    }
    return 0;
}

int AverageAge()
{
    int total = 0;
    for (int i = 0; i < 3; ++i)
        total += gStaff[i].age;
    // Integer division: (36 + 29 + 41) / 3 = 106 / 3 = 35.
    return total / 3;
}

int ApplyHandler(int which, int value)
{
    return gHandlers[which % 3](value);
}

// With argc of 1: gCounter becomes 8, gUninitialised 16, and gZeroTable[8] goes to 1; & 15 keeps
// the index within the 16 entries.
void BumpCounter(int by)
{
    gCounter += by;
    gUninitialised = gCounter * 2;
    gZeroTable[gCounter & 15] += 1;
}

int MatrixTrace()
{
    int trace = 0;
    for (int i = 0; i < 3; ++i)
        trace += gMatrix[i][i];
    return trace;
}

int CountInGreeting(char wanted)
{
    int count = 0;
    for (const char* p = gGreeting; *p; ++p) {
        if (*p == wanted)
            ++count;
    }
    return count;
}

double TotalRates()
{
    double total = 0.0;
    for (int i = 0; i < 4; ++i)
        total += gRates[i];
    return total;
}

int SumBytes()
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += gBytes[i];
    return sum;
}

int SumShorts()
{
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += gShorts[i];
    return sum;
}

int ConfigArea()
{
    return gConfig.width * gConfig.height;
}

int ValueHighByte()
{
    return gValue.bytes[3];
}

int IsColor(Color color)
{
    // gColor is kBlue (4), so asking for kGreen (2) gives 4 & 2 = 0, and the function returns 0.
    return (gColor & color) != 0;
}

int NextTicket()
{
    // Initialised once and kept across calls. main calls this twice in one printf; the evaluation
    // order is unspecified, so which argument gets 100 and which 101 is unspecified.
    static int ticket = 100;
    return ticket++;
}

int HiddenValue()
{
    return sHidden++;
}

int main(int argc, char** argv)
{
    gRegistry.Register(argv[0]);
    gRegistry.Register(gMessage);
    BumpCounter(argc);
    printf("primes %d, square %d, day %s, trace %d\n", SumPrimes(), LookupSquare(argc + 2), DayName(argc),
           MatrixTrace());
    Employee* found = FindEmployee("Brian");
    printf("employee %s %d, manager %s, average age %d\n", found ? found->name : "none",
           found ? found->age : 0, gManager->name, AverageAge());
    printf("handlers %d %d %d\n", ApplyHandler(0, argc), ApplyHandler(1, argc + 3), ApplyHandler(2, argc));
    // "Hello, globals" holds four 'l's. The rates total 14.5, which the cast truncates to 14.
    printf("greeting %d, rates %d, bytes %d, shorts %d\n", CountInGreeting('l'), (int)TotalRates(), SumBytes(),
           SumShorts());
    printf("config %s %d, value %d, color %d\n", gConfig.title, ConfigArea(), ValueHighByte(), IsColor(kGreen));
    printf("tickets %d %d, hidden %d, counter %d %d, registry %d\n", NextTicket(), NextTicket(), HiddenValue(),
           gCounter, gUninitialised, gRegistry.Size());
    return 0;
}
