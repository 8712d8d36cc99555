// Evaluates the C++ text of an integer expression the way a 32-bit compiler
// would, so that tests can check that printed expressions compute what the
// machine code computed. Names are looked up in a table; comparisons give 0
// or 1; arithmetic wraps. Covers what variable expressions print: binary
// operators, ?:, unary - and ~, parentheses, decimal and 0x constants.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace varsmodel {

class ExprEval {
public:
    ExprEval(std::string text, std::map<std::string, int32_t> names)
        : text_(std::move(text)), names_(std::move(names)) {}

    // The value; throws std::runtime_error on text it cannot read.
    int32_t Value() {
        pos_ = 0;
        int32_t value = Conditional();
        Skip();
        if (pos_ != text_.size()) Fail("trailing text");
        return value;
    }

private:
    static uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
    static int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at " + std::to_string(pos_) + " in \"" + text_ + "\"");
    }
    void Skip() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Takes `token` when it comes next and is not the start of a longer one.
    bool Take(const char* token) {
        Skip();
        std::string t(token);
        if (text_.compare(pos_, t.size(), t) != 0) return false;
        static const std::string longer[] = {"<<", ">>", "<=", ">=", "==", "!="};
        for (const std::string& l : longer)
            if (l.size() > t.size() && l.compare(0, t.size(), t) == 0 && text_.compare(pos_, l.size(), l) == 0)
                return false;
        pos_ += t.size();
        return true;
    }

    int32_t Conditional() {
        int32_t condition = Binary(0);
        if (!Take("?")) return condition;
        int32_t whenTrue = Conditional();
        if (!Take(":")) Fail("':' expected");
        int32_t whenFalse = Conditional();
        return condition ? whenTrue : whenFalse;
    }

    // Binary operators by C++ precedence levels, loosest first.
    int32_t Binary(int level) {
        static const char* const levels[][4] = {
            {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
        };
        constexpr int kLevels = 8;
        if (level == kLevels) return Unary();
        int32_t left = Binary(level + 1);
        for (;;) {
            const char* found = nullptr;
            for (const char* op : levels[level])
                if (op && Take(op)) {
                    found = op;
                    break;
                }
            if (!found) return left;
            left = Apply(found, left, Binary(level + 1));
        }
    }

    int32_t Apply(const std::string& op, int32_t a, int32_t b) const {
        if (op == "|") return a | b;
        if (op == "^") return a ^ b;
        if (op == "&") return a & b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == ">") return a > b;
        if (op == "<=") return a <= b;
        if (op == ">=") return a >= b;
        if (op == "<<") return S(U(a) << (b & 31));
        if (op == ">>") return a >> (b & 31);
        if (op == "+") return S(U(a) + U(b));
        if (op == "-") return S(U(a) - U(b));
        if (op == "*") return S(U(a) * U(b));
        if (b == 0) Fail("division by zero");
        if (op == "/") return a / b;
        return a % b;
    }

    int32_t Unary() {
        if (Take("-")) return S(0u - U(Unary()));
        if (Take("~")) return ~Unary();
        if (Take("(")) {
            int32_t value = Conditional();
            if (!Take(")")) Fail("')' expected");
            return value;
        }
        Skip();
        size_t start = pos_;
        if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X'; };
            while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
            return S(static_cast<uint32_t>(std::stoul(text_.substr(start, pos_ - start), nullptr, 0)));
        }
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        auto found = names_.find(text_.substr(start, pos_ - start));
        if (start == pos_ || found == names_.end()) Fail("unknown name");
        return found->second;
    }

    std::string text_;
    std::map<std::string, int32_t> names_;
    size_t pos_ = 0;
};

}  // namespace varsmodel
