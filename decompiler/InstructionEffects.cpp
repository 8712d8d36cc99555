#include "decompiler/InstructionEffects.h"

#include <cstring>
#include <initializer_list>

#include "decompiler/Registers.h"
#include "host/itype.h"

namespace {

constexpr uint32_t kEax = 1u << 0, kEcx = 1u << 1, kEdx = 1u << 2, kEsi = 1u << 6, kEdi = 1u << 7;

uint32_t Bit(int32_t number) {
    int index = RegisterIndex(number);
    return index < 0 ? 0 : 1u << index;
}

bool IsSet(uint16_t itype) { return std::strncmp(host::InsnMnemonic(itype), "set", 3) == 0; }

bool Is(const char* mnemonic, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (std::strcmp(mnemonic, name) == 0) return true;
    }
    return false;
}

// Instructions the tracer has no handler for whose register, flag and stack
// effects the classifier below knows exactly: the flag transfers, the
// rotations, the double shifts, the bit scans and tests and the sign
// extensions of the accumulator.
bool IsKnownUntraced(const char* mnemonic) {
    return Is(mnemonic, {"sahf", "lahf", "shld", "shrd", "rol", "ror", "rcl", "rcr", "bswap", "bt", "bts", "btr",
                         "btc", "bsf", "bsr", "cbw", "cwde", "cwd"});
}

class Classifier {
public:
    Classifier(const Instruction& in, bool framePointer) : in_(in) {
        Classify();
        // The stack pointer (and the frame pointer of a frame) belong to the
        // emulated stack, not to the values the run carries.
        uint32_t frame = Bit(kRegEsp) | (framePointer ? Bit(kRegEbp) : 0);
        e_.reads &= ~frame;
        e_.writes &= ~frame;
    }
    const Effects& Get() const { return e_; }

private:
    bool IsRegister(int k) const { return k < in_.opCount && RegisterIndex(RegisterNumber(in_.ops[k])) >= 0; }
    void Read(int k) {
        if (IsRegister(k)) e_.reads |= Bit(RegisterNumber(in_.ops[k]));
    }
    // A write of a part of a register keeps the rest of it: the part reads it too.
    void Write(int k, bool alsoReads) {
        if (!IsRegister(k)) return;
        int32_t number = RegisterNumber(in_.ops[k]);
        e_.writes |= Bit(number);
        if (alsoReads || number < 8 || number > 15) e_.reads |= Bit(number);
        if (!alsoReads && (number < 8 || number > 15)) e_.partial |= Bit(number);
    }
    void ReadRest(int from) {
        for (int k = from; k < in_.opCount; ++k) Read(k);
    }
    bool SameRegisters() const {
        return IsRegister(0) && IsRegister(1) && RegisterNumber(in_.ops[0]) == RegisterNumber(in_.ops[1]);
    }

    void Classify() {
        uint16_t itype = in_.itype();
        if (in_.IsJump()) {
            e_.readsFlags = itype != host::I_jmp && itype != host::I_jmpfi && itype != host::I_jmpni;
            Read(0);
            return;
        }
        if (in_.IsCall()) {
            Read(0);
            e_.writes = kEax | kEcx | kEdx;
            e_.writesFlags = true;
            return;
        }
        if (IsSet(itype)) {
            Write(0, false);
            e_.readsFlags = true;
            return;
        }
        if (in_.IsFpu()) {
            // The status word replaces ax; what the rest of eax held before
            // is no value the status tests use.
            if (itype == host::I_fnstsw && IsRegister(0)) e_.writes |= Bit(RegisterNumber(in_.ops[0]));
            return;
        }
        const char* mnemonic = host::InsnMnemonic(itype);
        // Those with hidden operands: the accumulator and the flags.
        if (Is(mnemonic, {"sahf"})) {
            e_.reads = kEax;
            e_.writesFlags = true;
            return;
        }
        if (Is(mnemonic, {"lahf", "cbw", "cwde"})) {
            e_.reads = kEax;
            e_.writes = kEax;
            return;
        }
        if (Is(mnemonic, {"cwd"})) {
            e_.reads = kEax;
            e_.writes = kEdx;
            return;
        }
        if (Is(mnemonic, {"bt"})) {  // reads its operands, sets the carry
            ReadRest(0);
            e_.writesFlags = true;
            return;
        }
        switch (itype) {
            case host::I_mov: case host::I_movsx: case host::I_movzx: case host::I_lea:
                Write(0, false);
                ReadRest(1);
                return;
            case host::I_push:
                Read(0);
                e_.pushes = 1;
                return;
            case host::I_pop:
                Write(0, false);
                e_.pops = 1;
                return;
            case host::I_cmp: case host::I_test:
                ReadRest(0);
                e_.writesFlags = true;
                return;
            case host::I_xor: case host::I_sub: case host::I_sbb:
                e_.writesFlags = true;
                e_.readsFlags = itype == host::I_sbb;
                if (SameRegisters()) {  // the value does not depend on the register
                    Write(0, false);
                    return;
                }
                Write(0, true);
                ReadRest(1);
                return;
            case host::I_mul: case host::I_div: case host::I_idiv:
                ReadRest(0);
                e_.reads |= kEax | (itype == host::I_mul ? 0 : kEdx);
                e_.writes |= kEax | kEdx;
                e_.writesFlags = true;
                return;
            case host::I_imul:
                e_.writesFlags = true;
                if (in_.opCount == 1) {
                    Read(0);
                    e_.reads |= kEax;
                    e_.writes |= kEax | kEdx;
                } else {
                    Write(0, in_.opCount == 2);
                    ReadRest(1);
                }
                return;
            case host::I_cdq:
                e_.reads = kEax;
                e_.writes = kEdx;
                return;
            case host::I_leave: case host::I_nop: case host::I_cld: case host::I_int3:
            case host::I_retn: case host::I_retf:
                return;
            case host::I_movs: case host::I_stos: case host::I_cmps: case host::I_scas: case host::I_lods: {
                uint32_t registers = kEsi | kEdi | ((in_.insn.auxpref & (host::aux_rep | host::aux_repne)) ? kEcx : 0);
                e_.reads = registers | (itype == host::I_stos || itype == host::I_scas ? kEax : 0);
                e_.writes = registers | (itype == host::I_lods ? kEax : 0);
                e_.writesFlags = itype == host::I_cmps || itype == host::I_scas;
                return;
            }
            default:
                break;
        }
        // Anything else: the first operand is read and written, the others
        // read, the flags written (adc, sbb and the rotations through the
        // carry read them); an exchange writes both of its registers.
        e_.writesFlags = true;
        e_.readsFlags = itype == host::I_adc || std::strcmp(mnemonic, "rcl") == 0 || std::strcmp(mnemonic, "rcr") == 0;
        Write(0, true);
        ReadRest(1);
        if (std::strcmp(mnemonic, "xchg") == 0 || std::strcmp(mnemonic, "xadd") == 0) Write(1, true);
    }

    const Instruction& in_;
    Effects e_;
};

}  // namespace

Effects EffectsOf(const Instruction& in, bool framePointer) { return Classifier(in, framePointer).Get(); }

bool HasKnownEffects(const Instruction& in) {
    if (in.IsJump() || in.IsCall() || in.IsFpu()) return false;
    return IsSet(in.itype()) || IsKnownUntraced(host::InsnMnemonic(in.itype()));
}
