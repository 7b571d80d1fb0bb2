/*
 * Turns the item list of kxstp1_items.def into a constant table, searches it by kind and number,
 * and fills the folder placeholders in its default texts.
 */
#include "kxstp1_catalog.h"

namespace {

// An item without an enumerator gets the name "", because # turns an empty macro argument into an
// empty string.
constexpr ProfileItem kItems[] = {
#define NUMITEM(number, name, factory) {ProfileKind::Numeric, number, #name, factory},
#define SHORTITEM(number, name, factory) {ProfileKind::Short, number, #name, factory},
#define LONGITEM(number, name, factory) {ProfileKind::Long, number, #name, factory},
#include "kxstp1_items.def"
#undef NUMITEM
#undef SHORTITEM
#undef LONGITEM
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a folder name containing the placeholder
  // cannot loop forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::span<const ProfileItem> ProfileCatalog() { return kItems; }

const ProfileItem* FindProfileItem(ProfileKind kind, int number) {
  for (const ProfileItem& item : kItems)
    if (item.kind == kind && item.number == number) return &item;
  return nullptr;
}

std::string ExpandProfileDefault(const char* factory, const std::string& suiteDir,
                                 const std::string& programsDir) {
  std::string text = factory ? factory : "";
  ReplaceAll(text, "{suite}", suiteDir);
  ReplaceAll(text, "{programs}", programsDir);
  return text;
}
