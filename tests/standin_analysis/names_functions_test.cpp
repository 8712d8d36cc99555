// Names, demangled names, the function table's calls and the database
// information on real images.
#include <gtest/gtest.h>

#include <string>

#include "host/area.h"
#include "host/items.h"
#include "standin/analysis.h"
#include "standin/functions.h"
#include "standin/host_info.h"
#include "standin/names.h"
#include "standin/type_library.h"

namespace {

const std::string kMsvc = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/";

void Analyse(const std::string& path) {
    std::string error;
    ASSERT_TRUE(host::AnalyseImage({path, ""}, nullptr, &error)) << error;
}

uint32_t Address(const char* name) { return host::get_name_ea(host::BADADDR, name); }

TEST(Names, ImportPrototypesFromTheTypeLibrary) {
    const struct {
        const char* slot;
        const char* prototype;
    } cases[] = {
        {"__imp__printf", "int __cdecl printf(const char *format, ...)"},  // C-decorated, from a PDB
        {"__imp_strlen", "unsigned int __cdecl strlen(const char *text)"},  // the import directory's name
        {"__imp__GetStdHandle@4", "void *__stdcall GetStdHandle(unsigned long handle)"},
        {"__imp__Unknown@8", ""},
        {"_printf", ""},  // not an import slot
        {"__imp__", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::ImportPrototype(c.slot), c.prototype) << c.slot;
}

TEST(Names, PublicProcedureImportAndFunctionNames) {
    Analyse(kMsvc + "SimplePDB.exe");
    struct Case {
        const char* name;
        uint32_t address;
    } cases[] = {
        {"?SomeCoolFunction@@YAXXZ", 0x401000},  // public, decorated
        {"_main", 0x401010},                     // public of a C function
        {"main", 0x401010},                      // its procedure name, findable too
        {"pre_c_init", 0x401027},                // static procedure: no public
        {"___security_cookie", 0x403000},        // data
        {"__imp__printf", 0x402090},             // import slot named by the PDB
    };
    for (const Case& c : cases) EXPECT_EQ(Address(c.name), c.address) << c.name;
    EXPECT_EQ(host::GetName(0x401010), "_main");
    EXPECT_EQ(Address("nothing"), host::BADADDR);
    // Two publics folded to one address: the first keeps the place, both are found.
    EXPECT_EQ(Address("__setargv"), Address("__matherr"));

    char buffer[2048];
    EXPECT_GT(host::get_demangled_name(host::BADADDR, 0x401000, buffer, sizeof buffer, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "void __cdecl SomeCoolFunction(void)");
    EXPECT_EQ(host::get_demangled_name(host::BADADDR, 0x401001, buffer, sizeof buffer, 0, 0, 0), -1);
    EXPECT_EQ(host::get_name(host::BADADDR, 0x401001, buffer, sizeof buffer), nullptr);
    EXPECT_FALSE(host::print_type(0x401000, buffer, sizeof buffer, 0));
    EXPECT_STREQ(buffer, "");
    // An import slot: the imported function's prototype from the type library.
    EXPECT_TRUE(host::print_type(0x402090, buffer, sizeof buffer, 0));
    EXPECT_STREQ(buffer, "int __cdecl printf(const char *format, ...)");

    // set_name: renaming, refusing a name in use, removing.
    EXPECT_FALSE(host::set_name(0x401000, "_main", 0));
    EXPECT_FALSE(host::set_name(0x401000, "two words", 0));
    EXPECT_TRUE(host::set_name(0x401000, "renamed", 0));
    EXPECT_EQ(Address("renamed"), 0x401000u);
    EXPECT_EQ(Address("?SomeCoolFunction@@YAXXZ"), host::BADADDR);
    EXPECT_TRUE(host::set_name(0x401000, "", 0));
    EXPECT_EQ(host::GetName(0x401000), "");
    EXPECT_EQ(Address("renamed"), host::BADADDR);
    host::CloseAnalysis();
}

TEST(Names, WithoutProgramDatabase) {
    Analyse(kMsvc + "ooex_vs2008_release.exe");
    uint32_t slot = Address("__imp___setusermatherr");
    EXPECT_NE(slot, host::BADADDR);
    EXPECT_TRUE(host::isData(host::get_flags_ex(slot, 0)));
    EXPECT_EQ(host::GetName(0x401332), "sub_401332");  // the entry point
    ASSERT_NE(host::get_func(0x401332), nullptr);
    EXPECT_EQ(host::GetDemangledName(0x401332), "sub_401332");
    host::CloseAnalysis();
}

TEST(FunctionTable, AddDeleteAndMoveTheEnd) {
    Analyse(kMsvc + "SimplePDB.exe");
    const size_t count = host::get_func_qty();
    EXPECT_EQ(host::get_func(0x401005)->startEA, 0x401000u);
    EXPECT_EQ(host::getn_func(0)->startEA, 0x401000u);
    EXPECT_EQ(host::getn_func(count), nullptr);
    EXPECT_FALSE(host::add_func(0x401005, host::BADADDR));  // inside a function

    ASSERT_TRUE(host::del_func(0x401005));
    EXPECT_EQ(host::get_func(0x401000), nullptr);
    EXPECT_FALSE(host::del_func(0x401005));
    EXPECT_FALSE(host::add_func(0x401000, 0x401011));  // would overlap main
    ASSERT_TRUE(host::add_func(0x401000, host::BADADDR));  // the end is found again
    EXPECT_EQ(host::get_func(0x401000)->endEA, 0x40100Du);
    EXPECT_EQ(host::get_func_qty(), count);

    EXPECT_TRUE(host::func_setend(0x401000, 0x401010));
    EXPECT_FALSE(host::func_setend(0x401000, 0x401011));  // into main
    EXPECT_FALSE(host::func_setend(0x401000, 0x401000));  // empty
    EXPECT_FALSE(host::func_setend(0x40100F + 0x10000, 0x500000));  // no function
    EXPECT_EQ(host::get_func(0x40100F)->startEA, 0x401000u);
    host::CloseAnalysis();
}

TEST(HostInfo, FileTypeAndCompilerOfTheImage) {
    Analyse(kMsvc + "xcpt4.exe");
    EXPECT_EQ(host::inf.filetype, host::kFileTypePE);
    EXPECT_EQ(host::inf.compilerId & 0x7F, host::kCompilerMicrosoft);
    std::string idb = host::database_idb();
    EXPECT_EQ(idb, kMsvc + "xcpt4.exe");
    Analyse(std::string(QUARNIX_TEST_DATA) + "/corpus/malformed/pe_bigalign.exe");
    EXPECT_EQ(host::inf.compilerId, host::kCompilerUnknown);
    host::CloseAnalysis();
}

}  // namespace
