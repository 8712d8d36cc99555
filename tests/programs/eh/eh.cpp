// C++ exceptions: throwing objects and built-in values, catching by type,
// by reference and with catch (...), rethrowing, nested try blocks, and
// destructors that run while the stack unwinds.
#include "../runtime/crt.h"

// Holds an error code and a reason pointer; reason_ keeps only the pointer, so the text must
// outlive the object, as the string literals passed here do.
class ParseError {
public:
    ParseError(int code, const char* reason) : code_(code), reason_(reason) {}
    int Code() const { return code_; }
    const char* Reason() const { return reason_; }

private:
    int code_;
    const char* reason_;
};

// The code is always 2. Because RangeError derives from ParseError, a handler for const
// ParseError& also takes a RangeError.
class RangeError : public ParseError {
public:
    RangeError(int value) : ParseError(2, "out of range"), value_(value) {}
    int Value() const { return value_; }

private:
    int value_;
};

// Prints when a scope is entered and left, also when it is left by an
// exception.
class ScopeTrace {
public:
    explicit ScopeTrace(const char* name);
    ~ScopeTrace();

private:
    const char* name_;
};

ScopeTrace::ScopeTrace(const char* name) : name_(name)
{
    printf("enter %s\n", name_);
}

// Also runs while an exception unwinds the stack, so a "leave" line is printed before the output
// of the handler that catches it.
ScopeTrace::~ScopeTrace()
{
    printf("leave %s\n", name_);
}

int CheckedDivide(int a, int b)
{
    if (b == 0)
        throw ParseError(1, "division by zero");
    return a / b;
}

// Throws the character itself, of type char, so only catch (char) or catch (...) can take it; a
// catch (int) would not match.
int ParseDigit(char c)
{
    if (c < '0' || c > '9')
        throw c;
    return c - '0';
}

// Digits accumulate left to right ("123" gives 1, 12, 123), and the limit is checked after each
// one: "999999" reaches 999999 on its sixth digit and throws RangeError(999999). Either throw
// leaves through trace, which prints "leave ParseNumber".
int ParseNumber(const char* text)
{
    ScopeTrace trace("ParseNumber");
    int value = 0;
    while (*text) {
        value = value * 10 + ParseDigit(*text++);
        if (value > 100000)
            throw RangeError(value);
    }
    return value;
}

int SafeDivide(int a, int b)
{
    try {
        return CheckedDivide(a, b);
    } catch (const ParseError& error) {
        printf("error %d: %s\n", error.Code(), error.Reason());
        return 0;
    }
}

// Handlers are tried in order: a bad digit gives -1, a RangeError -2, and catch (...) takes any
// other exception type with -3.
int SafeParse(const char* text)
{
    try {
        return ParseNumber(text);
    } catch (char c) {
        printf("bad digit %c\n", c);
        return -1;
    } catch (const RangeError& error) {
        printf("too large: %d\n", error.Value());
        return -2;
    } catch (...) {
        return -3;
    }
}

// value - value is always 0, so CheckedDivide always throws; the bare throw rethrows that same
// ParseError, so the caller can still catch it by type even though it was caught here with catch
// (...).
void RethrowAfterLog(int value)
{
    try {
        CheckedDivide(value, value - value);
    } catch (...) {
        puts("rethrowing");
        throw;
    }
}

// Traced: NestedTry(7, 0) throws from the first divide, skips catch (char), unwinds inner then
// outer and returns -1. NestedTry(1, 2) gets 0, '0' parses, then adds 2 / 1 and returns 2. A
// quotient of 10 or more makes '0' + result a non-digit, so result becomes -10 before b / a is
// added.
int NestedTry(int a, int b)
{
    int result = 0;
    try {
        ScopeTrace outer("outer");
        try {
            ScopeTrace inner("inner");
            result = CheckedDivide(a, b);
            ParseDigit(static_cast<char>('0' + result));
        } catch (char) {
            result = -10;
        }
        result += CheckedDivide(b, a);
    } catch (const ParseError& error) {
        result = -error.Code();
    }
    return result;
}

int ThrowInt(int code)
{
    if (code > 0)
        throw code;
    return code;
}

// A positive code comes back doubled through the int handler (3 gives 6); zero or a negative code
// is returned unchanged.
int CatchInt(int code)
{
    try {
        return ThrowInt(code);
    } catch (int value) {
        return value * 2;
    }
}

int main(int argc, char** argv)
{
    // With argc of 1 the second call divides by zero, prints the error and yields 0. The order in
    // which the arguments are evaluated is unspecified, so the order of their printed lines is
    // too.
    printf("divide %d %d\n", SafeDivide(10, argc), SafeDivide(10, argc - 1));
    printf("parse %d %d %d\n", SafeParse("123"), SafeParse("12x"), SafeParse(argv[0]));
    printf("nested %d %d\n", NestedTry(argc, 2), NestedTry(7, 0));
    printf("int %d\n", CatchInt(argc));
    // RethrowAfterLog always throws, so "rethrowing" is always followed by "caught again".
    try {
        RethrowAfterLog(argc);
    } catch (const ParseError& error) {
        printf("caught again: %s\n", error.Reason());
    }
    return 0;
}
