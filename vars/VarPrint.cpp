// Printing a chain as C++ text.
#include <string>

#include "messages/zMessage.h"
#include "symbols/vSymType.h"
#include "vars/ConstantText.h"
#include "vars/StringLiteral.h"
#include "vars/Var.h"

namespace {

const char kVftableLeaf[] = "`vftable'";

// Builds the leaf's phrase list only on the first print; later calls reuse the stored list. A leaf
// with neither a list nor a source is left as is and prints as a plain leaf.
void MakePhrase(const Var& element) {
    if (!element.phrase && element.phraseSource) element.phrase = element.phraseSource->MakePhraseList();
}

// A lone leaf: phrase lists, virtual tables and string literals print in
// their own forms.
std::string SingleLeafText(const Var& element) {
    MakePhrase(element);
    if (element.phrase) return element.phrase->Text();
    // The virtual-table leaf prints as its entity's name, but only when a name hook is installed.
    // Without one it falls through and prints as a plain leaf.
    if (element.name == kVftableLeaf && element.entity && gVarHooks.entityName)
        return gVarHooks.entityName(*element.entity);
    // A string leaf tries three forms in turn: the literal read at the entity's type and address,
    // then the string-value hook for a typed string-kind leaf, and finally its own name.
    if (element.name == kStringLeafName) {
        vSymType* type = nullptr;
        uint32_t address = 0;
        if (element.entity && gVarHooks.entityDatum && gVarHooks.entityDatum(*element.entity, &type, &address))
            return ReadStringLiteral(type, address).text;
        if (element.kind == kVarString && element.typeRef.type && gVarHooks.stringValueText)
            return gVarHooks.stringValueText(element);
        return element.name;
    }
    return element.LeafText(kOpNone);
}

bool EndsInPointerMark(const std::string& text) {
    return !text.empty() && (text.back() == '*' || text.back() == '&');
}

}  // namespace

std::string Var::LeafText(int previousOperator) const {
    // Constants are formatted knowing the operator before them, so the same value can print
    // differently after, for example, "[" than after " + ".
    if (IsConstant()) return ConstantText(value, previousOperator);
    return name;
}

std::string Var::ElementText(int previousOperator, bool lineSoFar) const {
    std::string text(static_cast<size_t>(parens.Opening()), '(');
    MakePhrase(*this);
    if (phrase) {
        std::string inner = phrase->Text();
        // A split-kind phrase is enclosed in parentheses only when nothing has been printed yet
        // for the line. After earlier text it prints bare.
        if (kind == kVarPhraseSplit && !lineSoFar) text += "(" + inner + ")";
        else text += inner;
    } else {
        text += LeafText(previousOperator);
    }
    if (postfixOp != kOpNone) text += VarOperatorText(postfixOp);
    std::string closeParens(static_cast<size_t>(parens.Closing()), ')');
    std::string closeBrackets(static_cast<size_t>(brackets.Closing()), ']');
    // Right after "[", the element's "]" marks print before its ")" marks. One of each gives "x])"
    // there and "x)]" elsewhere.
    if (previousOperator == kOpIndex) text += closeBrackets + closeParens;
    else text += closeParens + closeBrackets;
    return text;
}

std::string Var::Text() const {
    if (state == kVarEmpty) {
        gMessage.Message(kMsgWarn, "Var: Variable is empty!");
        return "empty";
    }
    if (state == kVarUnknown) {
        gMessage.Message(kMsgWarn, "Var: Variable is unknown!");
        return "unknown";
    }
    // A lone leaf without prefix or postfix takes the special forms of SingleLeafText. Every
    // longer chain is printed element by element.
    if (!next && prefixOp == kOpNone && postfixOp == kOpNone) return SingleLeafText(*this);

    std::string text;
    bool closedBeforeIndex = false;
    int previous = kOpNone;
    for (const Var* e = this; e; e = e->next) {
        bool lineSoFar = !text.empty();
        std::string element = e->ElementText(previous, lineSoFar);
        if (e->prefixOp != kOpNone) {
            // Example: a negate prefix "-" before the element "-5" prints "- -5".
            text += VarOperatorText(e->prefixOp);
            // A minus before a negative constant must not read as "--".
            if (!text.empty() && text.back() == '-' && !element.empty() && element.front() == '-') text += ' ';
        }
        text += element;
        // A leaf ending in a pointer or reference mark (a cast) is bracketed
        // before a member or element is taken from it.
        if (EndsInPointerMark(text) && IsAccessorOperator(e->op)) text = "(" + text + ")";
        // An element flagged closeBeforeIndex adds one ")" before its "[". The flag is honoured
        // only once per chain.
        if (closeBeforeIndex && e->op == kOpIndex && !closedBeforeIndex) {
            text += ")";
            closedBeforeIndex = true;
        }
        if (e->op != kOpNone) text += VarOperatorText(e->op);
        // The joining operator is passed to the next element, where it picks the constant form and
        // the order of "]" and ")".
        previous = e->op;
    }
    return text;
}

// Example: cast "(int*)" with chain "a + b" gives "(int*)(a + b)". A method or virtual object is
// also enclosed whole, as in "((T*)obj)".
std::string CastChainText(const Var& chain, const std::string& castText) {
    if (castText.empty()) return chain.Text();
    bool methodObject = chain.kind == kVarMethodObject || chain.kind == kVarVirtualObject;
    bool operand = chain.NeedsParenthesesAsOperand();
    std::string text = methodObject ? "(" : "";
    text += castText;
    if (operand) text += "(";
    text += chain.Text();
    if (methodObject) text += ")";
    if (operand) text += ")";
    return text;
}
