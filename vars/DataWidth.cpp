/*
 * Maps width codes through one table to a name, a byte size and the name of a default type that is
 * looked up in the type registry. The size and type lookups log a warning and answer 0 or null for
 * a code outside the table, or for one whose entry has no size or no type.
 */
#include "vars/DataWidth.h"

#include <string>

#include "messages/zMessage.h"
#include "symbols/vMsSymType.h"

namespace {

struct WidthEntry {
    const char* name;
    uint32_t size;            // 0: no fixed size
    const char* defaultType;  // null: no default type
};

constexpr WidthEntry kWidths[] = {
    {"byte", 1, "char"},        {"word", 2, "word"},    {"dword", 4, "int"},
    {"float", 4, "float"},      {"double", 8, "double"}, {"tbyte", 0, nullptr},
    {"packreal", 0, nullptr},   {"qword", 0, nullptr},  {"byte16", 0, nullptr},
};
constexpr int kWidthCount = static_cast<int>(sizeof kWidths / sizeof kWidths[0]);

// This bounds check is shared by all three lookups. A negative or too large code gets null, which
// callers treat as an unknown width.
const WidthEntry* Entry(int code) { return code >= 0 && code < kWidthCount ? &kWidths[code] : nullptr; }

}  // namespace

const char* DataWidthName(int code) {
    const WidthEntry* entry = Entry(code);
    return entry ? entry->name : "";
}

uint32_t DataWidthSize(int code) {
    const WidthEntry* entry = Entry(code);
    if (entry && entry->size != 0) return entry->size;
    gMessage.Message(kMsgWarn, std::string("Var: Unhandled data size - ") + DataWidthName(code));
    return 0;
}

vSymType* DefaultTypeForWidth(int code) {
    const WidthEntry* entry = Entry(code);
    if (!entry || !entry->defaultType) {
        gMessage.Message(kMsgWarn, std::string("Var: Can't create default type for size - ") + DataWidthName(code));
        return nullptr;
    }
    // The answer is also null, with no warning, when no registry exists.
    return gSymTypes ? gSymTypes->FindType(0, entry->defaultType) : nullptr;
}
