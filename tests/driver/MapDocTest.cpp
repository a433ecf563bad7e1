// docs/map.md against the build: the layers' table says on which libraries each layer stands,
// its table of outside libraries which layer links each; both are read from what CMake links
// into the module (module-libraries.txt, module-outside-libraries.txt: "target: libraries").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/TestSupport.h"

namespace {

using TLinks = std::map<std::string, std::set<std::string>>;

TLinks ReadLinks(const std::string& AFile) {
  std::ifstream in(BinaryPath(AFile));
  TLinks links;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream names(line.substr(colon + 1));
    std::set<std::string>& l = links[line.substr(0, colon)];
    for (std::string name; names >> name;) l.insert(name);
  }
  return links;
}

// The source tree, above the test data's folder (which need not exist).
std::string SourceRoot() {
  const std::string data = TestDataPath("");
  return data.substr(0, data.rfind("/tests/data"));
}

std::string MapPath() { return SourceRoot() + "/docs/map.md"; }

// The table cells of the rows of docs/map.md whose first cell matches AFirst.
std::vector<std::vector<std::string>> MapRows(const std::regex& AFirst) {
  std::ifstream in(MapPath());
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream s(line.substr(1));
    for (std::string cell; std::getline(s, cell, '|');) cells.push_back(cell);
    if (!cells.empty() && std::regex_search(cells[0], AFirst)) rows.push_back(cells);
  }
  return rows;
}

// The names in backquotes of a cell that match AName.
std::set<std::string> Quoted(const std::string& ACell, const std::regex& AName) {
  std::set<std::string> names;
  static const std::regex quoted("`([^`]+)`");
  for (auto it = std::sregex_iterator(ACell.begin(), ACell.end(), quoted); it != std::sregex_iterator(); ++it)
    if (std::regex_match((*it)[1].str(), AName)) names.insert((*it)[1].str());
  return names;
}

std::string Joined(const std::set<std::string>& ANames) {
  std::string s;
  for (const std::string& n : ANames) s += (s.empty() ? "" : " ") + n;
  return s;
}

TEST(MapDoc, TheLayersTableNamesWhatEachLayerLinks) {
  const TLinks linked = ReadLinks("module-libraries.txt");
  ASSERT_GT(linked.size(), 20u) << "no list of the module's libraries in the build tree";
  ASSERT_TRUE(std::ifstream(MapPath()).good()) << MapPath();
  const std::regex layer("pm_[a-z0-9_]+");
  std::set<std::string> listed;
  for (const auto& row : MapRows(std::regex("^ `pm_"))) {
    ASSERT_GE(row.size(), 3u);
    const std::set<std::string> target = Quoted(row[0], layer);
    ASSERT_EQ(target.size(), 1u) << row[0];
    const std::string name = *target.begin();
    listed.insert(name);
    auto it = linked.find(name);
    if (it == linked.end()) {
      ADD_FAILURE() << name << " is in the map but not linked into the module";
      continue;
    }
    EXPECT_EQ(Joined(Quoted(row[2], layer)), Joined(it->second)) << name << " stands on";
  }
  for (const auto& [name, deps] : linked) EXPECT_TRUE(listed.count(name)) << name << " is missing from the map";
}

// The layers a target stands on, directly or through others; the module stands on all.
std::set<std::string> Below(const TLinks& ALinked, const std::string& ATarget) {
  std::set<std::string> below;
  if (ATarget == "qrnl") {
    for (const auto& [name, deps] : ALinked) below.insert(name);
    return below;
  }
  std::vector<std::string> todo{ATarget};
  while (!todo.empty()) {
    const std::string t = todo.back();
    todo.pop_back();
    auto it = ALinked.find(t);
    if (it == ALinked.end()) continue;
    for (const std::string& d : it->second)
      if (below.insert(d).second) todo.push_back(d);
  }
  return below;
}

// A header included by a layer belongs to itself or to a layer it stands on. A file belongs to
// the target whose folder in the map is the longest start of its path ("src/sys/vcl" holds
// its subfolders, "src/sys/vcl/backend/X11*" the files that begin so).
TEST(MapDoc, EachLayerIncludesOnlyTheLayersItStandsOn) {
  const TLinks linked = ReadLinks("module-libraries.txt");
  ASSERT_GT(linked.size(), 20u) << "no list of the module's libraries in the build tree";
  std::vector<std::pair<std::string, std::string>> folders;  // path start -> target
  for (const auto& row : MapRows(std::regex("^ `(pm_|qrnl)"))) {
    ASSERT_GE(row.size(), 3u);
    const std::set<std::string> target = Quoted(row[0], std::regex("pm_[a-z0-9_]+|qrnl"));
    const std::set<std::string> folder = Quoted(row[1], std::regex("src/[A-Za-z0-9_/]+\\*?"));
    ASSERT_EQ(target.size(), 1u) << row[0];
    ASSERT_EQ(folder.size(), 1u) << row[1];
    std::string start = *folder.begin();
    start = start.back() == '*' ? start.substr(0, start.size() - 1) : start + "/";
    folders.emplace_back(start, *target.begin());
  }
  auto owner = [&](const std::string& APath) {
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& f : folders)
      if (APath.rfind(f.first, 0) == 0 && (!best || f.first.size() > best->first.size())) best = &f;
    return best ? best->second : std::string();
  };
  const std::filesystem::path root = SourceRoot();
  ASSERT_TRUE(std::filesystem::is_directory(root / "src")) << root;
  static const std::regex include("^\\s*#\\s*include\\s+\"([^\"]+)\"");
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string path = entry.path().lexically_relative(root).generic_string();
    const std::string target = owner(path);
    if (target.empty()) continue;
    ++files;
    const std::set<std::string> below = Below(linked, target);
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (line.find("#") == std::string::npos || !std::regex_search(line, m, include)) continue;
      const std::string used = owner("src/" + m[1].str());
      if (!used.empty() && used != target && !below.count(used))
        ADD_FAILURE() << path << " (" << target << ") includes " << m[1] << " of " << used
                      << ", which it does not stand on";
    }
  }
  EXPECT_GT(files, 1000u);
}

TEST(MapDoc, TheLibrariesTableNamesWhoLinksEachOutsideLibrary) {
  // The build's view turned round: outside library -> the layers that link it.
  std::map<std::string, std::set<std::string>> users;
  for (const auto& [layer, libs] : ReadLinks("module-outside-libraries.txt"))
    for (const std::string& lib : libs) users[lib].insert(layer);
  ASSERT_FALSE(users.empty()) << "no list of the outside libraries in the build tree";
  std::map<std::string, std::set<std::string>> documented;
  for (const auto& row : MapRows(std::regex("^ [^`|-]"))) {
    if (row.size() < 3) continue;
    const std::set<std::string> names = Quoted(row[1], std::regex("[^ ]+"));
    for (const std::string& lib : names) documented[lib] = Quoted(row[2], std::regex("pm_[a-z0-9_]+"));
  }
  for (const auto& [lib, layers] : users) {
    auto it = documented.find(lib);
    if (it == documented.end()) {
      ADD_FAILURE() << lib << " is linked but not in the map's table of libraries";
      continue;
    }
    EXPECT_EQ(Joined(it->second), Joined(layers)) << lib << " is linked to";
  }
  for (const auto& [lib, layers] : documented) EXPECT_TRUE(users.count(lib)) << lib << " is in the map but not linked";
}

}  // namespace
