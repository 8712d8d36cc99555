// Console output of the runtime: printf with the conversions %d, %u, %x, %c,
// %s and %%, puts and putchar, all writing to the standard output handle.
#include "crt.h"
#include "win32.h"

// Writes the whole buffer with one WriteFile call to the standard output handle; the count
// actually written is not checked.
static void WriteOut(const char* text, unsigned long length)
{
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStdOutput), text, length, &written, nullptr);
}

// Formats an unsigned number in the given base into the end of buffer and
// returns the first character.
static char* FormatUnsigned(unsigned value, unsigned base, char* end)
{
    // The digits are written backwards from end, so the caller gets a pointer into its own buffer.
    // The do-while still emits "0" for a zero value. For example, 255 in base 16 writes 'f' twice
    // and returns a pointer to "ff".
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value);
    return p;
}

extern "C" int __cdecl printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int total = 0;
    char digits[16];
    char* const digitsEnd = digits + sizeof(digits);
    for (const char* p = format; *p; ++p) {
        // Plain characters up to the next '%' go out in one write. A '%' that ends the format
        // string is printed as ordinary text. For "ab%d", run covers "ab", so the length is p -
        // run + 1 = 2.
        if (*p != '%' || p[1] == 0) {
            const char* run = p;
            while (p[1] && p[1] != '%')
                ++p;
            WriteOut(run, static_cast<unsigned long>(p - run + 1));
            total += static_cast<int>(p - run + 1);
            continue;
        }
        ++p;
        const char* text = digitsEnd;
        switch (*p) {
        case 'd': {
            int value = va_arg(args, int);
            // Negating in unsigned arithmetic keeps the most negative int representable: its
            // magnitude comes out as 2147483648. That is ten digits plus the sign, which fits the
            // 16-byte buffer.
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            char* first = FormatUnsigned(magnitude, 10, digitsEnd);
            if (value < 0)
                *--first = '-';
            text = first;
            break;
        }
        case 'u':
            text = FormatUnsigned(va_arg(args, unsigned), 10, digitsEnd);
            break;
        case 'x':
            text = FormatUnsigned(va_arg(args, unsigned), 16, digitsEnd);
            break;
        case 'c':
            // %c borrows the first byte of the digit buffer and writes it directly, so it
            // continues past the shared write below.
            digits[0] = static_cast<char>(va_arg(args, int));
            WriteOut(digits, 1);
            ++total;
            continue;
        case 's': {
            const char* s = va_arg(args, const char*);
            unsigned long length = strlen(s);
            WriteOut(s, length);
            total += static_cast<int>(length);
            continue;
        }
        default:
            // Any other character after '%', including a second '%', is printed as itself and
            // consumes no argument. So "%%" prints "%".
            WriteOut(p, 1);
            ++total;
            continue;
        }
        // Only %d, %u and %x reach this point; text then runs to the end of the digit buffer.
        WriteOut(text, static_cast<unsigned long>(digitsEnd - text));
        total += static_cast<int>(digitsEnd - text);
    }
    va_end(args);
    return total;
}

extern "C" int __cdecl puts(const char* text)
{
    WriteOut(text, strlen(text));
    WriteOut("\n", 1);
    return 0;
}

extern "C" int __cdecl putchar(int c)
{
    char ch = static_cast<char>(c);
    WriteOut(&ch, 1);
    return c;
}
