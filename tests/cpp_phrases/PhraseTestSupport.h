// Short builders for the phrase tests, and the warnings they log.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "messages/zMessage.h"
#include "standin/ui.h"

namespace phrasetest {

inline vCppVariable* Variable(const std::string& name) { return new vCppVariable(name, kVarName); }
inline vCppOperator* Operator(int code) { return new vCppOperator(code, 1); }
inline vCppPunctuator* Open(int n) { return new vCppPunctuator(kPunctOpen, n); }
inline vCppPunctuator* Close(int n) { return new vCppPunctuator(kPunctClose, n); }

// A list taking over the given phrases.
inline void Fill(vPhraseList& list, std::initializer_list<vPhrase*> phrases) {
    for (vPhrase* phrase : phrases) list.Append(phrase);
}

// The warning lines logged while it lives.
class Warnings {
public:
    Warnings() {
        Lines().clear();
        host::SetOutputSink([](const char*) {});
        gMessage.hook = [](const char* line) { Lines().emplace_back(line); };
    }
    ~Warnings() {
        gMessage.hook = nullptr;
        host::SetOutputSink(nullptr);
    }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

}  // namespace phrasetest
