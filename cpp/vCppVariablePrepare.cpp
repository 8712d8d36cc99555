// Settling a variable phrase before its line is printed: a conditional
// expression is cut into phrases (and a null-guarded `this` folded), nested
// phrase lists are prepared, and the Var is brought into agreement with the
// type its context expects.
#include <vector>

#include "cpp/CastPhrases.h"
#include "cpp/Phrases.h"
#include "cpp/StatementContext.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "operands/TypeAgreement.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymType.h"
#include "vars/VarSplit.h"

namespace {

// The chain cut at its top-level operators: an opening group first (empty
// when the first piece opens nothing) and before every piece that opens
// brackets, each piece as a variable phrase, a closing group after a piece
// that closes brackets, and the joining operator. The head becomes the leaf
// "phrase" holding the list; it keeps its kind.
void SplitIntoPhrases(Var& head) {
    std::vector<VarPiece> pieces = SplitIntoPieces(head);
    if (pieces.size() < 2) return;
    auto* list = new vPhraseList;
    for (size_t i = 0; i < pieces.size(); ++i) {
        VarPiece& piece = pieces[i];
        if (i == 0 || piece.opening > 0) list->Append(new vCppPunctuator(kPunctOpen, piece.opening));
        list->Append(new vCppVariable(piece.chain));
        if (piece.closing > 0) list->Append(new vCppPunctuator(kPunctClose, piece.closing));
        if (piece.joinCode != kCppNone) list->Append(new vCppOperator(piece.joinCode, 1));
    }
    head.SetName("phrase", head.kind);
    head.phrase = list;
}

vPhraseList* MadePhraseList(Var& element) {
    if (!element.phrase && element.phraseSource) element.phrase = element.phraseSource->MakePhraseList();
    return PhraseListOf(element);
}

// A structure or a reference: its members are reached with ".".
bool IsObject(const Var& var) {
    vSymType* type = var.Type();
    return type && (AsUDT(type) || operands::IsReferenceType(type));
}

}  // namespace

int vCppVariable::Prepare() {
    if (var.kind == kVarPhraseSplit && !var.phrase) SplitIntoPhrases(var);
    if (vPhraseList* list = MadePhraseList(var)) {
        bool replaced = var.kind == kVarPhraseSplit && list->SimplifyConditional(var);
        if (!replaced) list->PrepareAll();
    }
    if (!agreed) {
        operands::CastList cast;
        operands::AgreeType(var, typeHint, cast);
        operands::RewriteDereference(var, cast);
        if (!cast.Empty()) {
            if (!prefix) prefix = new vPhraseList;
            AppendCastPhrases(cast, *prefix);
        }
        agreed = 1;
    }
    if (!CurrentFreshStart())
        for (Var* element = var.next; element; element = element->next)
            if (vPhraseList* list = MadePhraseList(*element)) list->PrepareAll();
    buffer.clear();
    return IsObject(var) && (!prefix || prefix->Count() == 0) ? 1 : 0;
}
