/*
 * Reads an executable as plain bytes, without loading it, and collects its header fields, sections
 * and imports. ReadPe goes from the DOS header to the PE headers, then uses the section table to
 * turn memory addresses into file positions, by which it walks the import tables. A file too short
 * for a DOS header, or without the PE signature, gives an empty result.
 */
#include "PeFile.h"

#include "Files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

PeFile ReadPe(const std::wstring& path) {
    PeFile pe;
    std::string file = Slurp(path);
    if (file.size() < sizeof(IMAGE_DOS_HEADER)) return pe;
    auto at = [&](size_t offset) { return file.data() + offset; };
    LONG nt = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0))->e_lfanew;
    if (memcmp(at(nt), "PE\0\0", 4) != 0) return pe;
    const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*>(at(nt + 4));
    pe.machine = header->Machine;
    const char* optional = at(nt + 4 + sizeof(IMAGE_FILE_HEADER));
    // The magic number comes first in both layouts, so it can be read before choosing one; the two
    // pointers below overlay the same bytes.
    const bool is64 = *reinterpret_cast<const WORD*>(optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const auto* o32 = reinterpret_cast<const IMAGE_OPTIONAL_HEADER32*>(optional);
    const auto* o64 = reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(optional);
    pe.subsystem = is64 ? o64->Subsystem : o32->Subsystem;
    const IMAGE_DATA_DIRECTORY& imports = (is64 ? o64->DataDirectory : o32->DataDirectory)[IMAGE_DIRECTORY_ENTRY_IMPORT];

    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(optional + header->SizeOfOptionalHeader);
    for (int i = 0; i < header->NumberOfSections; ++i)
        pe.sections.emplace_back(std::string(reinterpret_cast<const char*>(sections[i].Name), strnlen(reinterpret_cast<const char*>(sections[i].Name), 8)),
                                 sections[i].Misc.VirtualSize);
    // With a section at address 0x2000 stored at 0x600 in the file, 0x2010 becomes 0x610. An
    // address in no section gives 0, which ends the loops below.
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (int i = 0; i < header->NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].Misc.VirtualSize)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return 0;
    };
    for (size_t d = offsetOf(imports.VirtualAddress); d; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d));
        // A descriptor without a name marks the end of the table.
        if (!desc->Name) break;
        std::string name = at(offsetOf(desc->Name));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        pe.imports.push_back(name);
        // The functions it takes from there by name; by ordinal, none.
        DWORD thunks = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
        for (size_t t = offsetOf(thunks); t; t += is64 ? 8 : 4) {
            ULONGLONG entry = is64 ? *reinterpret_cast<const ULONGLONG*>(at(t)) : *reinterpret_cast<const DWORD*>(at(t));
            if (!entry) break;
            if (entry & (is64 ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32)) continue;
            // A two-byte hint stands before the name, hence the step of 2.
            if (size_t hint = offsetOf(DWORD(entry))) pe.functions.emplace_back(name, at(hint + 2));
        }
    }
    return pe;
}
