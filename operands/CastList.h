// The tokens printed before a variable expression when its type had to be
// brought into agreement with the type its context expects: a cast such as
// "(Shape*)", the dereference "*" of a rewritten "[0]", the address-of "&".
// The statement layer turns them into its operator and punctuator phrases.
#pragma once

#include <string>
#include <vector>

namespace operands {

struct CastToken {
    enum Kind { kPunctuator, kTypeName, kOperator };
    Kind kind = kPunctuator;
    std::string text;
    // For an operator: its operator phrase code (vars/CppOperatorCode.h).
    int code = -1;
};

struct CastList {
    std::vector<CastToken> tokens;

    bool Empty() const { return tokens.empty(); }
    void Clear() { tokens.clear(); }
    // An operator token put first ("*" of a dereference, "&" of an address).
    void PushOperatorFront(int code);
    // The tokens of a cast to a type: "(", the type's name, one "*" or "&"
    // per declarator level, ")".
    void AppendCast(const std::string& typeName, const std::vector<bool>& levelIsReference);
    // The printed form: the tokens' texts one after the other.
    std::string Text() const;
};

}  // namespace operands
