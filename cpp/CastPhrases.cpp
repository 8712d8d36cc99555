/*
 * Turns each cast token, in order, into a phrase. Bracket punctuators become one-bracket groups,
 * operators whose table text matches become operator phrases, and anything else stays as plain
 * text.
 */
#include "cpp/CastPhrases.h"

#include "cpp/Phrases.h"
#include "cpp/vPhraseList.h"

namespace {

vPhrase* TokenPhrase(const operands::CastToken& token) {
    using operands::CastToken;
    if (token.kind == CastToken::kPunctuator && token.text == "(") return new vCppPunctuator(kPunctOpen, 1);
    if (token.kind == CastToken::kPunctuator && token.text == ")") return new vCppPunctuator(kPunctClose, 1);
    // A token becomes an operator phrase only when its code's table text equals its own non-empty
    // text. Otherwise it prints as plain text with its exact spelling.
    if (token.kind == CastToken::kOperator && CppOperatorText(token.code) == token.text && !token.text.empty())
        return new vCppOperator(token.code, 0);
    return new PlainPhrase(token.text);
}

}  // namespace

void AppendCastPhrases(const operands::CastList& cast, vPhraseList& list) {
    for (const operands::CastToken& token : cast.tokens) list.Append(TokenPhrase(token));
}
