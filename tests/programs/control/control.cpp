// Loops, conditions and switches, with the 64-bit division helpers and a
// frame large enough to need the stack probe.
#include "../runtime/crt.h"

int SumArray(const int* values, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

int CountAbove(const int* values, int count, int limit)
{
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] > limit)
            ++found;
    }
    return found;
}

// Index of the first value equal to wanted, or -1.
int FindFirst(const int* values, int count, int wanted)
{
    // i ends equal to count when nothing matches, which the return maps to -1; for main's values
    // and 12, the result is 2.
    int i = 0;
    while (i < count) {
        if (values[i] == wanted)
            break;
        ++i;
    }
    return i < count ? i : -1;
}

// Sum of the values, skipping negative ones and stopping at a zero.
int SumUntilZero(const int* values, int count)
{
    // With main's values {5, -3, 12, 7, 0, ...}, this skips -3, stops at the 0 and returns 24.
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] < 0)
            continue;
        if (values[i] == 0)
            break;
        sum += values[i];
    }
    return sum;
}

int GreatestCommonDivisor(int a, int b)
{
    // Euclid's algorithm: (84, 37) steps through the remainders 10, 7, 3, 1, 0 and returns 1; a b
    // of zero returns a unchanged.
    while (b != 0) {
        int rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

int CollatzSteps(unsigned n)
{
    int steps = 0;
    // 0 and 1 need no steps; each halving or 3n + 1 counts as one step.
    while (n > 1) {
        if (n & 1)
            n = 3 * n + 1;
        else
            n /= 2;
        ++steps;
    }
    return steps;
}

int DigitSum(int n)
{
    if (n < 0)
        n = -n;
    int sum = 0;
    // The do-while runs once even for 0, which returns 0; DigitSum(-9875) gives 29.
    do {
        sum += n % 10;
        n /= 10;
    } while (n != 0);
    return sum;
}

int IsPrime(int n)
{
    if (n < 2)
        return 0;
    // Trial division stops at the square root; IsPrime(98) finds the divisor 2 and returns 0.
    for (int d = 2; d * d <= n; ++d) {
        if (n % d == 0)
            return 0;
    }
    return 1;
}

// Recomputes the same subproblems many times over; Fibonacci(11) gives 89.
int Fibonacci(int n)
{
    if (n < 2)
        return n;
    return Fibonacci(n - 1) + Fibonacci(n - 2);
}

void BubbleSort(int* values, int count)
{
    // Each pass carries the largest remaining value to the end, so the inner bound shrinks by one
    // per pass, and a pass without swaps ends the sort.
    for (int pass = 0; pass < count - 1; ++pass) {
        int swapped = 0;
        for (int i = 0; i < count - 1 - pass; ++i) {
            if (values[i] > values[i + 1]) {
                int t = values[i];
                values[i] = values[i + 1];
                values[i + 1] = t;
                swapped = 1;
            }
        }
        if (!swapped)
            break;
    }
}

// Needs ascending input, which main provides by sorting first: on {-3, 0, 4, 5, 7, 9, 12, 12}, key
// 9 probes index 3, then index 5, and returns 5.
int BinarySearch(const int* sorted, int count, int key)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (sorted[middle] == key)
            return middle;
        if (sorted[middle] < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

int CountBits(unsigned value)
{
    int bits = 0;
    while (value) {
        // Clearing the lowest set bit each round makes the loop run once per set bit; 0xF0F1 gives
        // 9.
        value &= value - 1;
        ++bits;
    }
    return bits;
}

// Row and column of the first cell holding wanted in a 4x4 grid, as
// row * 16 + column, or -1; the nested search leaves both loops with a goto.
int FindInGrid(const int grid[4][4], int wanted)
{
    // Declared outside the loops so their values are still in scope, and still set, after the
    // goto.
    int row;
    int column;
    for (row = 0; row < 4; ++row) {
        for (column = 0; column < 4; ++column) {
            if (grid[row][column] == wanted)
                goto found;
        }
    }
    return -1;
found:
    // FindInGrid(grid, 11) stops at row 2, column 2 and returns 34.
    return row * 16 + column;
}

const char* GradeName(int score)
{
    if (score >= 90)
        return "excellent";
    else if (score >= 75)
        return "good";
    else if (score >= 50)
        return "passed";
    return "failed";
}

int Clamp(int value, int low, int high)
{
    // Clamp(50, 0, 100) returns 50, and Clamp(150, 0, 100) returns 100.
    return value < low ? low : (value > high ? high : value);
}

int InRangeBoth(int a, int b, int low, int high)
{
    // InRangeBoth(1, 5, 1, 4) is 1 through a alone; b counts only when it differs from a.
    return (a >= low && a <= high) || (b >= low && b <= high && a != b);
}

// A dense switch: compiled to a jump table.
int DayKind(int day, int hours)
{
    int result;
    // Cases 1 to 7 are dense; main walks days 0 to 8 so that both ends fall to the default, which
    // returns 0 + 1.
    switch (day) {
    case 1:
        result = hours * 2;
        break;
    case 2:
    case 3:
        result = hours + 8;
        break;
    case 4:
        result = hours - 1;
        break;
    case 5:
        result = hours / 2;
        break;
    case 6:
        // hours is converted to unsigned for CountBits.
        result = CountBits(hours);
        break;
    case 7:
        result = -hours;
        break;
    default:
        result = 0;
        break;
    }
    return result + 1;
}

// A sparse switch: compiled to compares.
int OpcodeCost(int opcode, int operand)
{
    // Only the five listed opcodes have a cost; OpcodeCost(10, 4) gives 5, and any other opcode
    // gives -1.
    switch (opcode) {
    case 10:
        return operand + 1;
    case 20:
        return operand * 3;
    case 35:
        return operand - 7;
    case 100:
        return operand << 4;
    case 1000:
        return operand ^ 0x5A5A;
    default:
        return -1;
    }
}

int CharClass(char c)
{
    // Digits are tested before the switch; the default returns 4 only for ASCII letters.
    if (c >= '0' && c <= '9')
        return 1;
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
        return 2;
    case '+':
    case '-':
    case '*':
    case '/':
        return 3;
    default:
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 4 : 0;
    }
}

int StringLength(const char* text)
{
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

void ReverseString(char* text)
{
    // An empty string gives last = -1, so no swap happens; otherwise the two indices meet in the
    // middle.
    int last = StringLength(text) - 1;
    for (int first = 0; first < last; ++first, --last) {
        char t = text[first];
        text[first] = text[last];
        text[last] = t;
    }
}

int CompareStrings(const char* a, const char* b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    // The loop stops at the first difference or at the end of a; because plain char values are
    // compared, bytes above 0x7F are ordered according to char's signedness.
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

// Counts the primes below limit with a sieve on the stack: the frame is
// larger than a page, so the prolog calls the stack probe.
int CountPrimesBelow(int limit)
{
    char composite[6000];
    // The limit is cut to the array's 6000 entries, and only the first limit entries are cleared
    // and read.
    if (limit > 6000)
        limit = 6000;
    for (int i = 0; i < limit; ++i)
        composite[i] = 0;
    int count = 0;
    for (int i = 2; i < limit; ++i) {
        if (composite[i])
            continue;
        ++count;
        // Multiples are marked starting from 2i; with a limit of 1000 this counts 168 primes.
        for (int j = i * 2; j < limit; j += i)
            composite[j] = 1;
    }
    return count;
}

// 64-bit division and remainder go through the runtime's helpers.
long long AverageOf(const long long* values, int count)
{
    long long total = 0;
    for (int i = 0; i < count; ++i)
        total += values[i];
    // A count of zero returns 0 instead of dividing.
    return count ? total / count : 0;
}

unsigned long long SplitRemainder(unsigned long long value, unsigned long long divisor, unsigned long long* quotient)
{
    *quotient = value / divisor;
    // The divisor must be nonzero; SplitRemainder(1000000000001, 7) returns 2.
    return value % divisor;
}

long long SignedRemainder(long long value, long long divisor)
{
    // The remainder takes the dividend's sign: (-1000000000001) % 1001 is -2.
    return value % divisor;
}

long long gLargeValues[3] = {10000000000LL, 20000000000LL, 0};
unsigned long long gQuotient;

int main(int argc, char** argv)
{
    int values[8] = {5, -3, 12, 7, 0, 9, 4, 12};
    int grid[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    char word[] = "control";

    printf("sum %d, above %d, first %d, until zero %d\n", SumArray(values, 8),
           CountAbove(values, 8, argc), FindFirst(values, 8, 12), SumUntilZero(values, 8));
    printf("gcd %d, collatz %d, digits %d, prime %d, fib %d\n", GreatestCommonDivisor(84, 36 + argc),
           CollatzSteps(27 + argc), DigitSum(-9875 * argc), IsPrime(97 + argc), Fibonacci(10 + argc));
    BubbleSort(values, 8);
    printf("found %d, bits %d, grid %d\n", BinarySearch(values, 8, 9), CountBits(0xF0F0u + argc),
           FindInGrid(grid, 10 + argc));
    printf("%s %d %d\n", GradeName(argc * 40), Clamp(argc * 50, 0, 100), InRangeBoth(argc, 5, 1, 4));
    for (int day = 0; day <= 8; ++day)
        printf("day %d: %d\n", day, DayKind(day, argc + 7));
    printf("costs %d %d %d\n", OpcodeCost(10 * argc, 4), OpcodeCost(1000, argc), CharClass(argv[0][0]));
    ReverseString(word);
    printf("%s %d %d\n", word, StringLength(word), CompareStrings(word, argv[0]));
    printf("primes %d\n", CountPrimesBelow(1000 * argc));
    // The third value is replaced at run time so the average depends on argc: for argc 1, (10^10 +
    // 2*10^10 + 1) / 3 is 10000000000.
    gLargeValues[2] = argc;
    int average = static_cast<int>(AverageOf(gLargeValues, 3));
    int rest = static_cast<int>(SplitRemainder(1000000000000ULL + argc, 7, &gQuotient));
    printf("average %d, rest %d, quotient %d, signed %d\n", average, rest, static_cast<int>(gQuotient),
           (int)SignedRemainder(-1000000000001LL, 1000 + argc));
    return 0;
}
