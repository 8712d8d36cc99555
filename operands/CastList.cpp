/*
 * Builds the tokens printed before an expression: operator tokens are pushed to the front, casts
 * are appended at the back, and the printed form joins the token texts in order.
 */
#include "operands/CastList.h"

#include "vars/CppOperatorCode.h"

namespace operands {

void CastList::PushOperatorFront(int code) {
    // A code other than address-of or dereference gets empty text, so it prints nothing but keeps
    // its code.
    const char* text = code == kCppAddressOf ? "&" : code == kCppDereference ? "*" : "";
    tokens.insert(tokens.begin(), CastToken{CastToken::kOperator, text, code});
}

void CastList::AppendCast(const std::string& typeName, const std::vector<bool>& levelIsReference) {
    tokens.push_back(CastToken{CastToken::kPunctuator, "(", -1});
    tokens.push_back(CastToken{CastToken::kTypeName, typeName, -1});
    // For example, "Shape" with levels {false, true} gives the tokens "(", "Shape", "*", "&", ")",
    // which print as "(Shape*&)".
    for (bool reference : levelIsReference) {
        int code = reference ? kCppAddressOf : kCppDereference;
        tokens.push_back(CastToken{CastToken::kOperator, reference ? "&" : "*", code});
    }
    tokens.push_back(CastToken{CastToken::kPunctuator, ")", -1});
}

std::string CastList::Text() const {
    std::string text;
    for (const CastToken& token : tokens) text += token.text;
    return text;
}

}  // namespace operands
