// The built executables as the shell and the loader see them: the icon
// group, the version block, the manifest, the PE header and the imports.
// Reads both the shipped 32-bit file and the 64-bit one.
#include "Driver.h"
#include "PeFile.h"
#include "Product.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Makes 0x0409, the language half of the translation pair checked in VersionBlock.
const WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// One image in the icon group resource. Packing to 2 keeps it at 14 bytes; natural alignment would
// pad it to 16 and break both the size check and the stepping through entries.
struct GroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// The icon file's counterpart, 16 bytes: the same fields up to the byte count, then an offset into
// the file where the group has a resource id.
struct IcoEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
};
#pragma pack(pop)

// One build to test: the environment variable that holds its path, and the machine its PE header
// must name.
struct Target {
    const wchar_t* env;
    WORD machine;
};

// Each TEST_P below runs once for each Target, with that build's resources opened before it and
// released after.
class Executable : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override {
        path_ = EnvOr(GetParam().env);
        // Mapped as data only, so none of its code runs and a build for the other bitness can be
        // read as well.
        module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module_) << Utf8(path_);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and then there is no module to
        // free.
        if (module_) FreeLibrary(module_);
    }
    // Copies the resource's bytes, zeros included, so the result doesn't depend on the module
    // staying loaded. A missing resource gives an empty string, which callers must check where
    // absence matters.
    std::string Resource(LPCWSTR type, LPCWSTR name) const {
        HRSRC r = FindResourceExW(module_, type, name, kEnglishUS);
        if (!r) return {};
        return std::string(static_cast<const char*>(LockResource(LoadResource(module_, r))), SizeofResource(module_, r));
    }
    std::wstring path_;
    HMODULE module_ = nullptr;
};

TEST_P(Executable, IconGroupHoldsTheSixImagesOfTheIconFile) {
    std::string group = Resource(RT_GROUP_ICON, L"MAINICON");
    ASSERT_GE(group.size(), 6u);
    // The 6-byte header is three WORDs, the count being the last. With six images the whole group
    // is 6 + 6 * 14 = 90 bytes.
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(count, 6);
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
    std::string ico = Slurp(EnvOr(L"KORVANE_ICON"));
    ASSERT_EQ(*reinterpret_cast<const WORD*>(ico.data() + 4), 6);

    // Largest first, the order both the group and the icon file must keep. A bitmap's bytes are
    // header, 32-bit pixels and a 1-bit mask whose rows are padded to 4 bytes: for 48, 40 + 48 *
    // 48 * 4 + 48 * 8 = 9640.
    const struct {
        int size;
        DWORD bytes;  // 0: a PNG of whatever size it compresses to
    } expected[] = {{256, 0}, {128, 67624}, {64, 16936}, {48, 9640}, {32, 4264}, {16, 1128}};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].size);
        GroupEntry e;
        memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
        // A byte can't hold 256, so the format writes that size as 0.
        EXPECT_EQ(e.width ? e.width : 256, expected[i].size);
        EXPECT_EQ(e.height ? e.height : 256, expected[i].size);
        EXPECT_EQ(e.bitCount, 32);
        // The group only describes the images; each one is a separate resource found by this id.
        std::string image = Resource(RT_ICON, MAKEINTRESOURCEW(e.id));
        ASSERT_EQ(image.size(), e.bytes);
        if (expected[i].bytes) {
            EXPECT_EQ(e.bytes, expected[i].bytes);
            BITMAPINFOHEADER h;
            memcpy(&h, image.data(), sizeof h);
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biWidth, expected[i].size);
            EXPECT_EQ(h.biHeight, 2 * expected[i].size) << "colour and AND mask";
            EXPECT_EQ(h.biBitCount, 32);
        } else {
            EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
        }
        // Entries are paired by position, here in steps of 16 bytes where the group's were 14.
        IcoEntry f;
        memcpy(&f, ico.data() + 6 + i * sizeof f, sizeof f);
        EXPECT_EQ(image, ico.substr(f.offset, f.bytes)) << "the same image as the icon file";
    }
}

// Checks the block's three parts in turn: the fixed numbers, the language and code page pair, and
// the strings filed under that pair.
TEST_P(Executable, VersionBlock) {
    ASSERT_FALSE(Resource(RT_VERSION, MAKEINTRESOURCEW(1)).empty()) << "version 1, US English";
    DWORD size = GetFileVersionInfoSizeW(path_.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    for (DWORD v : {fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                    fixed->dwProductVersionLS, fixed->dwFileFlagsMask, fixed->dwFileFlags, fixed->dwFileOS,
                    fixed->dwFileType, fixed->dwFileSubtype, fixed->dwFileDateMS, fixed->dwFileDateLS})
        EXPECT_EQ(v, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
    // Four bytes are exactly one pair, so there is a single translation.
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    // 0x04E4 is code page 1252. Together the two words spell 040904E4, the name of the string
    // table queried below.
    EXPECT_EQ(translation[1], 0x04E4);

    const struct {
        const wchar_t* key;
        std::string value;
    } strings[] = {
        {L"Comments", ""},         {L"CompanyName", ""},   {L"FileDescription", PRODUCT_DESCRIPTION},
        {L"FileVersion", "0.0.0.0"}, {L"InternalName", ""},  {L"LegalCopyright", PRODUCT_CREDIT},
        {L"LegalTrademarks", ""},  {L"OriginalFilename", ""}, {L"ProductName", ""},
        {L"ProductVersion", "0.0.0.0"},
    };
    for (const auto& s : strings) {
        wchar_t* value = nullptr;
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + s.key;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &len))
            << Utf8(s.key);
        // The length may count the terminator, so the text is cut at the first null. With length 0
        // the pointer isn't read at all.
        EXPECT_EQ(Utf8(std::wstring(value, len ? wcsnlen(value, len) : 0)), s.value) << Utf8(s.key);
    }
    // In that order: each key stands after the one before it in the block.
    std::wstring text(reinterpret_cast<const wchar_t*>(block.data()), size / 2);
    // Each search starts where the last key was found. A key that isn't found leaves the position
    // alone, so one failure doesn't bring down the keys after it.
    size_t at = 0;
    for (const auto& s : strings) {
        size_t next = text.find(s.key, at);
        EXPECT_NE(next, std::wstring::npos) << Utf8(s.key) << " out of order";
        at = next == std::wstring::npos ? at : next;
    }
}

// Equality with the source file shows only that embedding changed nothing; the parts searched for
// afterwards hold the source itself to its contents.
TEST_P(Executable, ManifestAsksForCommonControls6AndNoElevation) {
    std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "manifest 1, US English";
    EXPECT_EQ(manifest, Slurp(EnvOr(L"KORVANE_MANIFEST"))) << "embedded unchanged";
    for (const char* part : {R"(encoding="UTF-8")", R"(name="CompanyName.ProductName.YourApp")",
                             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
                             R"(publicKeyToken="6595b64144ccf1df")",
                             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST_P(Executable, GuiProgramImportingOnlySystemDlls) {
    PeFile pe = ReadPe(path_);
    EXPECT_EQ(pe.machine, GetParam().machine);
    EXPECT_EQ(pe.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // Names are compared exactly, so the list read from the file must be in lower case to match.
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll",
                                          "comdlg32.dll", "shell32.dll", "advapi32.dll", "msvcrt.dll"};
    // Without this, an empty import list would pass the loop below unnoticed.
    EXPECT_NE(std::find(pe.imports.begin(), pe.imports.end(), "kernel32.dll"), pe.imports.end());
    for (const std::string& dll : pe.imports) EXPECT_TRUE(system.count(dll)) << dll << " does not ship with Windows";
}

// The program runs on Windows 7 and later: what is newer, it finds at run
// time. Imported by name, any of these would stop it starting on 7 (and
// most of them on 8 and 8.1).
TEST_P(Executable, ImportsNothingWindows7Lacks) {
    PeFile pe = ReadPe(path_);
    ASSERT_GT(pe.functions.size(), 50u) << "the import table was read";
    // A function sure to be there shows that the pairs are read as DLL and name, the form the loop
    // below relies on.
    EXPECT_NE(std::find(pe.functions.begin(), pe.functions.end(), std::pair<std::string, std::string>{"user32.dll", "CreateWindowExW"}),
              pe.functions.end());
    // Looked up by function name alone, whichever DLL it is imported from.
    const std::set<std::string> newer = {
        // Windows 8 and later, or 7 only with an update.
        "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory", "GetSystemTimePreciseAsFileTime",
        "CreateFile2", "GetPointerType", "EnableMouseInPointer",
        // Per-monitor DPI: Windows 8.1 (shcore) and 10 (user32).
        "SetProcessDpiAwarenessContext", "SetThreadDpiAwarenessContext", "GetThreadDpiAwarenessContext",
        "GetWindowDpiAwarenessContext", "IsValidDpiAwarenessContext", "AreDpiAwarenessContextsEqual",
        "GetAwarenessFromDpiAwarenessContext", "GetDpiForWindow", "GetDpiForSystem", "GetSystemMetricsForDpi",
        "SystemParametersInfoForDpi", "AdjustWindowRectExForDpi", "EnableNonClientDpiScaling",
        "GetDpiForMonitor", "SetProcessDpiAwareness", "GetProcessDpiAwareness", "LogicalToPhysicalPointForPerMonitorDPI",
        "PhysicalToLogicalPointForPerMonitorDPI", "OpenThemeDataForDpi", "GetSystemDpiForProcess"};
    for (const auto& [dll, function] : pe.functions)
        EXPECT_FALSE(newer.count(function)) << dll << "!" << function << " is not on Windows 7: find it at run time";
    for (const std::string& dll : pe.imports) {
        EXPECT_NE(dll, "shcore.dll") << "Windows 8.1 and later";
        EXPECT_NE(dll.rfind("api-ms-win-", 0), 0u) << dll << ": an API set, which Windows 7 resolves only in part";
    }
}

// The test names come from the position in this list, not from the Target: reordering the values
// would swap the labels, and a third would also be called Tests64.
INSTANTIATE_TEST_SUITE_P(Builds, Executable,
                         ::testing::Values(Target{L"KORVANE_EXE32", IMAGE_FILE_MACHINE_I386},
                                           Target{L"KORVANE_EXE64", IMAGE_FILE_MACHINE_AMD64}),
                         [](const auto& info) { return info.index == 0 ? "Shipped32" : "Tests64"; });

}  // namespace
