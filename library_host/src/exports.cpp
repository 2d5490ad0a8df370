/*
 * Reads the export directory straight out of a mapped image and holds it against a list of
 * expected names. exportsOf follows the DOS and NT headers to the directory and copies the names
 * into a sorted set; checkExactExports calls it, prints the list and records each difference in
 * the report.
 */
#include "exports.h"

#include "checks.h"

namespace z8::windows {

ExportTable exportsOf(HMODULE module) {
  ExportTable table;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // An image without an export directory yields an empty set and a count of 0.
  if (entry.VirtualAddress == 0 || entry.Size == 0) return table;
  const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  // The entries are offsets from the image base, usable as addresses because the loader has mapped
  // the module.
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i)
    table.names.insert(reinterpret_cast<const char*>(base + names[i]));
  table.functionCount = directory->NumberOfFunctions;
  return table;
}

}  // namespace z8::windows

namespace z8::windows {

void checkExactExports(HMODULE module, std::initializer_list<const char*> expected, Report& report) {
  ExportTable table = exportsOf(module);
  std::set<std::string> wanted(expected.begin(), expected.end());
  std::string listed;
  for (const std::string& name : table.names) listed += (listed.empty() ? "" : ",") + name;
  report.note("exports=%s", listed.c_str());
  for (const std::string& name : wanted)
    if (table.names.count(name) == 0) report.check(false, "export %s present", name.c_str());
  for (const std::string& name : table.names)
    if (wanted.count(name) == 0) report.check(false, "no export other than the interface: %s", name.c_str());
  // Equal names are not enough: four expected names with five address table slots fail, since a
  // slot is left over.
  report.check(table.names == wanted && table.functionCount == wanted.size(),
               "exports exactly the %zu interface functions by name (%u in the address table)", wanted.size(),
               table.functionCount);
}

}  // namespace z8::windows
