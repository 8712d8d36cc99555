#include "support/FileBase.h"

#include <string>

#include "support/text.h"
#include "support/SortedTable.h"

namespace {

// Long enough for any C++ name worth reading; short enough that the name with
// a uniqueness suffix and ".log" fits a file name of 255 bytes.
constexpr size_t kMaxBaseLength = 200;
constexpr size_t kLongNameLimit = 250;

int CompareText(const std::string& a, const std::string& b) { return a.compare(b); }

// The run's own logs share the ErrorLogs folder with the copied logs of
// functions and modules: no analysed name may take their file names.
constexpr const char* kReservedBases[] = {"AllModules", "AllConstants", "Quarnix"};

SortedTable<std::string>& UsedNames(FileBaseKind kind) {
    static SortedTable<std::string> functions(CompareText), modules(CompareText);
    SortedTable<std::string>& used = kind == FileBaseKind::kModule ? modules : functions;
    if (used.Count() == 0)
        for (const char* reserved : kReservedBases) used.Insert(reserved);
    return used;
}

bool IsSafeFileCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '~' || c == '.' || c == '-';
}

// Position just after the last "::" outside template brackets, or 0.
size_t AfterLastScope(std::string_view name) {
    int depth = 0;
    for (size_t i = name.size(); i-- > 1;) {
        if (name[i] == '>') ++depth;
        else if (name[i] == '<' && depth > 0) --depth;
        else if (depth == 0 && name[i] == ':' && name[i - 1] == ':') return i + 1;
    }
    return 0;
}

}  // namespace

std::string FileBaseFromName(std::string_view fullName) {
    std::string_view name = fullName;
    if (name.size() > kLongNameLimit) name = name.substr(AfterLastScope(name));

    std::string base;
    for (char c : name) {
        if (c != ' ' && c != '*') base += c;
    }
    base = text::ReplaceAll(base, "::", "__");
    for (char& c : base) {
        if (c == '<' || c == '>') c = '_';
        else if (!IsSafeFileCharacter(c)) c = '_';
    }
    size_t firstKept = base.find_first_not_of('.');
    base.erase(0, firstKept == std::string::npos ? base.size() : firstKept);
    if (base.size() > kMaxBaseLength) base.resize(kMaxBaseLength);
    if (base.empty()) base.push_back('_');
    return base;
}

std::string ReserveFileBase(const std::string& base, FileBaseKind kind) {
    SortedTable<std::string>& used = UsedNames(kind);
    std::string chosen = base;
    for (int n = 0; used.Find(chosen) >= 0; ++n) chosen = base + "_" + std::to_string(n);
    used.Insert(chosen);
    return chosen;
}

void ClearUsedFileBases() {
    UsedNames(FileBaseKind::kFunction).Clear();
    UsedNames(FileBaseKind::kModule).Clear();
}
