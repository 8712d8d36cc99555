// x87 floating point: arithmetic, comparisons, conversions and structures of
// doubles.
#include "../runtime/crt.h"

const double kPi = 3.14159265358979;
double gScale = 1.5;
float gOffsets[4] = {0.5f, -1.25f, 2.0f, 8.75f};
double gSamples[5] = {1.5, 2.25, 3.0, 4.75, 10.0};
double gCubic[4] = {1.0, -2.0, 0.5, 0.25};
float gReadings[3] = {20.5f, 21.0f, 19.75f};

struct Vector2 {
    double x;
    double y;
};

Vector2 gFrom = {0.0, 0.0};
Vector2 gTo = {3.0, 4.0};

double CircleArea(double radius)
{
    return kPi * radius * radius;
}

double Fahrenheit(double celsius)
{
    // For example, 37 gives 37 * 9 / 5 + 32 = 98.6.
    return celsius * 9.0 / 5.0 + 32.0;
}

double Celsius(double fahrenheit)
{
    return (fahrenheit - 32.0) * 5.0 / 9.0;
}

// A count of zero or less returns 0 before any division; otherwise count is converted to float for
// the final division.
float AverageOf(const float* values, int count)
{
    if (count <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum / count;
}

// Horner's rule: coefficients from the highest power down.
double Polynomial(const double* coefficients, int degree, double x)
{
    // coefficients needs degree + 1 entries. With gCubic and x = 2: 1, then 1*2 - 2 = 0, then 0*2
    // + 0.5 = 0.5, then 0.5*2 + 0.25 = 1.25.
    double value = coefficients[0];
    for (int i = 1; i <= degree; ++i)
        value = value * x + coefficients[i];
    return value;
}

// Newton's method, stopping when the step gets small.
double SquareRoot(double value)
{
    // Zero and negative inputs both give 0. The first guess is value / 2 above 1 and 1 otherwise;
    // the loop runs at most 50 times and stops once the step lies within 1e-12 either side of
    // zero.
    if (value <= 0.0)
        return 0.0;
    double guess = value > 1.0 ? value / 2.0 : 1.0;
    for (int i = 0; i < 50; ++i) {
        double next = (guess + value / guess) / 2.0;
        double step = next - guess;
        guess = next;
        if (step < 1e-12 && step > -1e-12)
            break;
    }
    return guess;
}

int CompareDoubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

double LargerOf(double a, double b)
{
    return a >= b ? a : b;
}

// Rounds half away from zero, because the cast truncates toward zero after the 0.5 is added or
// subtracted: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double value)
{
    return static_cast<int>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// The cast truncates toward zero, so -1.75 gives -1.
int Truncate(float value)
{
    return static_cast<int>(value);
}

long long ToInt64(double value)
{
    return static_cast<long long>(value);
}

double FromInt(int value)
{
    return value * gScale;
}

double Length(Vector2 v)
{
    return SquareRoot(v.x * v.x + v.y * v.y);
}

Vector2 Lerp(Vector2 from, Vector2 to, double t)
{
    Vector2 result;
    result.x = from.x + (to.x - from.x) * t;
    result.y = from.y + (to.y - from.y) * t;
    return result;
}

// Two passes: first the mean, then the mean of squared deviations. Dividing by count, not count -
// 1, gives the population variance.
double Variance(const double* values, int count)
{
    double mean = 0.0;
    for (int i = 0; i < count; ++i)
        mean += values[i];
    mean /= count;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double d = values[i] - mean;
        sum += d * d;
    }
    return sum / count;
}

// index & 3 keeps any index, including a negative one, in the range 0 to 3 of gOffsets.
float ApplyOffset(int index, float value)
{
    return value + gOffsets[index & 3];
}

// Whole-number views of the results for printing: main passes and receives
// integers only.
int CircleAreaRounded(int radius)
{
    return RoundToInt(CircleArea(radius));
}

int FahrenheitRounded(int celsius)
{
    return RoundToInt(Fahrenheit(celsius));
}

int CelsiusRounded(int fahrenheit)
{
    return RoundToInt(Celsius(fahrenheit));
}

int SquareRootTimes1000(int value)
{
    return RoundToInt(SquareRoot(value) * 1000.0);
}

int PolynomialAt(int x)
{
    return RoundToInt(Polynomial(gCubic, 3, x));
}

int ReadingsAverageTimes100()
{
    // (20.5 + 21.0 + 19.75) / 3 is about 20.4167; times 100 that is about 2041.67, which truncates
    // to 2041.
    return Truncate(AverageOf(gReadings, 3) * 100.0f);
}

int CompareWithHalf(int value)
{
    // For value 1: 0.5 < 0.75 gives -1, times 10 is -10; LargerOf(1, 2.5) is 2.5, which rounds to
    // 3, so the result is -7.
    return CompareDoubles(value * 0.5, 0.75) * 10 + RoundToInt(LargerOf(value, 2.5));
}

int MidpointX(int scale)
{
    Vector2 to = {gTo.x * scale, gTo.y * scale};
    Vector2 middle = Lerp(gFrom, to, 0.5);
    return RoundToInt(middle.x);
}

int LengthOfTo()
{
    // gTo is (3, 4), so the length is 5.
    return RoundToInt(Length(gTo));
}

int VarianceTimes100()
{
    return RoundToInt(Variance(gSamples, 5) * 100.0);
}

int Int64Millions(int value)
{
    // value * 1e10 is beyond the int range, so the division by a million is done on 64 bits: 1
    // gives 10000000000 / 1000000 = 10000.
    return static_cast<int>(ToInt64(value * 1e10) / 1000000);
}

int main(int argc, char** argv)
{
    // Overwrites a sample before VarianceTimes100 reads it, so the variance depends on argc.
    gSamples[2] = argc;
    printf("area %d, F %d, C %d\n", CircleAreaRounded(argc * 2), FahrenheitRounded(argc * 37), CelsiusRounded(99));
    printf("average %d, poly %d, sqrt %d\n", ReadingsAverageTimes100(), PolynomialAt(argc + 1),
           SquareRootTimes1000(argc * 144));
    printf("compare %d, middle %d, length %d, variance %d\n", CompareWithHalf(argc), MidpointX(argc), LengthOfTo(),
           VarianceTimes100());
    printf("int64 %d, scaled %d, offset %d\n", Int64Millions(argc), RoundToInt(FromInt(argc + 1)),
           Truncate(ApplyOffset(argc, 1.0f) * 4.0f));
    // The exit status is 1 only when the program name starts with 'x'.
    return argv[0][0] == 'x';
}
