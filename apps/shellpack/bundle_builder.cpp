/*
 * Builds asset bundles from a source folder and reports problems as PackError. For buildBundles,
 * ManifestReader turns the JSON list into BundleSpecs, buildOne turns each spec into the bytes of
 * one bundle, scramble applies the key, and a last bundle holds the dependency manifest. buildLua
 * gathers all scripts into one bundle, after compiling each as a check. Both finish building in
 * memory before writeBytes stores anything and adds it to the BuildResult.
 */
#include "bundle_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include <lua.hpp>

#include "../gameshell/scene_file.h"
#include "content_packer.h"
#include "strict_json.h"
#include "json/my_json.h"
#include "platform/audio.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_paths.h"

namespace shellpack {

namespace {

namespace fs = std::filesystem;
using Shell::IJsonNode;
using Shell::jsontype;

// `why` tells the reader of the message what the file was needed for, as in "a texture" or "a
// script".
std::vector<std::uint8_t> readBytes(const std::string& path, const std::string& why) {
  try {
    return platform::files().readAll(path);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("{}: cannot read it ({}): {}", path, why, e.what()));
  }
}

void writeBytes(const std::string& out, const std::string& name, std::vector<std::uint8_t> bytes, BuildResult& result) {
  const std::string path = JoinPath(out, name);
  try {
    // A bundle name may hold folders: "ui/main_menu" needs "ui" below the output folder before the
    // file can be written.
    platform::files().createDirectories(fs::path(path).parent_path().string());
    platform::files().writeAll(path, bytes);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot write {}: {}", path, e.what()));
  }
  // Reached only after a successful write, so the result lists nothing that failed. The size is
  // still known here because writeAll got `bytes` without a move.
  result.files.push_back(name);
  result.bytes += bytes.size();
}

// One asset file named in the manifest: a path inside the source folder and its asset name.
struct FileItem {
  std::string name;
  // Already joined to the source folder by sourceFile(), so it can be opened as it stands.
  std::string file;
};

struct FontItem {
  std::string name;
  // 0 means not given; font() refuses it after reading the members.
  int size = 0;
  std::string file;  // empty: no glyph data
};

struct BundleSpec {
  std::string name;  // full name without the extension, e.g. "ui/main_menu"
  // The place in the manifest with the bundle's name, as in "bundles[0] 'ui/main_menu'", kept for
  // the checks that run after all bundles are read.
  std::string where;
  // Names without the extension, as written in the manifest; buildBundles adds the extension.
  std::vector<std::string> depends;
  std::vector<std::string> templates;
  std::vector<FileItem> texts;
  std::vector<FileItem> textures;
  std::vector<FontItem> fonts;
  std::vector<FileItem> audio;
};

// Reads bundles.json; every error names the file and the member.
struct ManifestReader {
  std::string origin;
  std::string src;

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw PackError(fmt::format("{}: {}: {}", origin, where, what));
  }

  // Returns a reference into the parsed tree, so it must not outlive the root node held in read().
  const Shell::JsonNode_Object& object(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Object) fail(where, "expected an object");
    return static_cast<const Shell::JsonNode_Object&>(node);
  }
  std::string string(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Value_String) fail(where, "expected a string");
    return node.AsString();
  }
  int positive(const IJsonNode& node, const std::string& where) const {
    // Null and booleans can share the number type, so both are ruled out before the value is read.
    if (node.type() != jsontype::Value_Number || node.IsNull() ||
        static_cast<const Shell::JsonNode_ValueNumber&>(node).isBool)
      fail(where, "expected a whole number above 0");
    const double value = node.AsDouble();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. The last test finds fractions: 2.5 becomes 2, which differs from 2.5.
    if (value < 1 || value > 2147483647 || value != static_cast<double>(static_cast<int>(value)))
      fail(where, "expected a whole number above 0");
    return static_cast<int>(value);
  }
  // Walks an array and hands each element to the callback with its place, as in "bundles[0]
  // 'ui'.texts[2]", so that the callbacks need not build it themselves.
  template <class F>
  void array(const IJsonNode& node, const std::string& where, F&& each) const {
    if (node.type() != jsontype::Array) fail(where, "expected an array");
    for (int i = 0; i < node.GetListCount(); ++i) each(*node.GetArrayItem(i), where + "[" + std::to_string(i) + "]");
  }

  // A path inside the source folder that names an existing file.
  std::string sourceFile(const IJsonNode& node, const std::string& where) const {
    const std::string file = string(node, where);
    // The name is checked before it is joined to the folder, so the path is only looked up once it
    // has passed. PrintableName is used because a refused name goes into the message.
    if (!Shell::Util::IsSafeResourceName(file))
      fail(where, fmt::format("\"{}\" is not a path inside {}", Shell::Util::PrintableName(file), src));
    const std::string path = JoinPath(src, file);
    // A folder also exists, so it needs a test of its own.
    if (!platform::files().exists(path) || platform::files().isDirectory(path))
      fail(where, fmt::format("{}: no such file", path));
    return path;
  }

  // A font installed on the packing machine (a Debian font package's file), named by its
  // absolute path and copied into the bundle, so the game's folder need not carry it.
  std::string systemFile(const IJsonNode& node, const std::string& where) const {
    const std::string path = string(node, where);
    // A relative path would depend on the folder the packer is started from.
    if (!fs::path(path).is_absolute())
      fail(where, fmt::format("\"{}\" is not an absolute path", Shell::Util::PrintableName(path)));
    if (!platform::files().exists(path) || platform::files().isDirectory(path))
      fail(where, fmt::format("{}: no such file (is the font's package installed?)", path));
    return path;
  }

  // "file.png" or {"name": "logo", "file": "file.png"}; the name defaults to the file's stem.
  FileItem fileItem(const IJsonNode& node, const std::string& where) const {
    if (node.type() == jsontype::Value_String) {
      const std::string path = sourceFile(node, where);
      return {fs::path(path).stem().string(), path};
    }
    const auto& members = object(node, where);
    FileItem item;
    // The members only fill the item here; the checks for missing ones follow the loop, so their
    // order in the JSON does not matter.
    for (const auto& [key, value] : members) {
      const std::string at = where + "." + key;
      if (key == "name")
        item.name = string(*value, at);
      else if (key == "file")
        item.file = sourceFile(*value, at);
      else
        fail(at, "unknown member (expected name, file)");
    }
    if (item.file.empty()) fail(where, "needs a \"file\"");
    // An empty "name" is treated like a missing one: "img/logo.png" then gives "logo".
    if (item.name.empty()) item.name = fs::path(item.file).stem().string();
    return item;
  }

  FontItem font(const IJsonNode& node, const std::string& where) const {
    FontItem item;
    const auto& members = object(node, where);
    // Both members are stored in item.file, so without this test one would silently replace the
    // other.
    if (members.contains("file") && members.contains("systemFile"))
      fail(where, "a font has either a \"file\" or a \"systemFile\", not both");
    for (const auto& [key, value] : members) {
      const std::string at = where + "." + key;
      if (key == "name")
        item.name = string(*value, at);
      else if (key == "size")
        item.size = positive(*value, at);
      else if (key == "file")
        item.file = sourceFile(*value, at);
      else if (key == "systemFile")
        item.file = systemFile(*value, at);
      else
        fail(at, "unknown member (expected name, size, file, systemFile)");
    }
    // The name has no default, unlike in fileItem(), because a font may come without a file. In
    // that case item.file stays empty and buildOne adds the font with no bytes.
    if (item.name.empty()) fail(where, "a font needs a \"name\"");
    if (item.size == 0) fail(where, "a font needs a \"size\"");
    return item;
  }

  BundleSpec bundle(const IJsonNode& node, const std::string& where) const {
    const auto& members = object(node, where);
    if (!members.contains("name")) fail(where, "a bundle needs a \"name\"");
    BundleSpec spec;
    // Read ahead of the loop so that spec.where can name the bundle in every message that follows.
    spec.name = string(*members.at("name"), where + ".name");
    spec.where = where + " '" + spec.name + "'";
    // The extension is added later, so a name that has it already would end up with it twice.
    if (spec.name.ends_with(BundleBuilder::kExtName))
      fail(spec.where + ".name", fmt::format("give the name without \"{}\"; it is added", BundleBuilder::kExtName));
    // The check covers the name as it will be written, with the extension. A trailing slash needs
    // its own test, because the extension would hide it: the file would have nothing but the
    // extension for a name.
    if (!Shell::Util::IsSafeResourceName(spec.name + BundleBuilder::kExtName) || spec.name.back() == '/')
      fail(spec.where + ".name", "not a bundle name (a \"/\"-separated relative path, e.g. \"ui/main_menu\")");
    // A bundle of this name would share its output file with the manifest bundle.
    if (spec.name == BundleBuilder::kManifestBundle)
      fail(spec.where + ".name", "\"StreamingAssets\" is the manifest bundle, which shellpack writes itself");
    for (const auto& [key, value] : members) {
      const std::string at = spec.where + "." + key;
      if (key == "name") continue;
      // The names are only collected here. read() checks them once all bundles are known, so a
      // bundle may depend on one that stands later in the list.
      if (key == "depends")
        array(*value, at, [&](const IJsonNode& n, const std::string& w) { spec.depends.push_back(string(n, w)); });
      else if (key == "templates")
        array(*value, at,
              [&](const IJsonNode& n, const std::string& w) { spec.templates.push_back(sourceFile(n, w)); });
      else if (key == "texts")
        array(*value, at, [&](const IJsonNode& n, const std::string& w) { spec.texts.push_back(fileItem(n, w)); });
      else if (key == "textures")
        array(*value, at, [&](const IJsonNode& n, const std::string& w) { spec.textures.push_back(fileItem(n, w)); });
      else if (key == "fonts")
        array(*value, at, [&](const IJsonNode& n, const std::string& w) { spec.fonts.push_back(font(n, w)); });
      else if (key == "audio")
        array(*value, at, [&](const IJsonNode& n, const std::string& w) { spec.audio.push_back(fileItem(n, w)); });
      else
        fail(at, "unknown member (expected name, depends, templates, texts, textures, fonts, audio)");
    }
    return spec;
  }

  std::vector<BundleSpec> read(const std::string& text) const {
    // The strict check comes before the shell's own parser, so a text it refuses never gets that
    // far; its message is passed on unchanged.
    if (auto error = tools::strictJsonError(text, origin)) throw PackError(*error);
    Shell::JsonNodePtr root;
    try {
      root = Shell::MyJson::Parse(text);
    } catch (const Shell::JsonParseError& e) {
      throw PackError(fmt::format("{}: not readable as JSON ({})", origin, e.cause_message()));
    }
    if (!root || root->type() != jsontype::Object || !root->HaveDictItem("bundles"))
      throw PackError(fmt::format("{}: expected an object with a \"bundles\" array", origin));
    for (const auto& [key, value] : object(*root, "top level")) {
      if (key != "bundles") fail(key, "unknown member (expected bundles)");
    }
    std::vector<BundleSpec> specs;
    array(*root->GetDictItem("bundles"), "bundles",
          [&](const IJsonNode& n, const std::string& w) { specs.push_back(bundle(n, w)); });
    // This first pass fills the set that the second pass searches, so the two loops cannot be
    // merged.
    std::set<std::string> names;
    for (const BundleSpec& spec : specs) {
      // insert() reports false for a name already in the set. Two bundles of one name would be
      // written to the same file.
      if (!names.insert(spec.name).second) fail(spec.where, "a second bundle of that name");
    }
    for (const BundleSpec& spec : specs) {
      for (std::size_t i = 0; i < spec.depends.size(); ++i) {
        // This proves only that the name exists in the file. Whether the dependencies can be
        // ordered is settled by manifestEntries in buildBundles.
        if (!names.count(spec.depends[i]))
          fail(fmt::format("{}.depends[{}]", spec.where, i),
               fmt::format("no bundle named '{}' in this file", spec.depends[i]));
      }
    }
    return specs;
  }
};

// Compiles a script without running it, so a syntax error stops the pack with its file and
// line ("scripts/Main.lua:3: ')' expected near 'end'") instead of the game's start.
void compileCheck(const std::vector<std::uint8_t>& text, const std::string& scripts, const std::string& name) {
  // Each script gets a fresh state, and the smart pointer closes it on every way out, including
  // the throws below.
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  if (!L) throw PackError("cannot create a Lua state to check the scripts");
  // Lua shortens long chunk names, so the chunk is named relative to the folder, and the
  // folder is put back in front of the message.
  const std::string chunk = "@" + name;
  // Loading only compiles: the function is left on the stack and never called. The return value 0
  // means success.
  if (luaL_loadbuffer(L.get(), reinterpret_cast<const char*>(text.data()), text.size(), chunk.c_str()) == 0) return;
  // The message belongs to the Lua state. It is copied into the exception before the state is
  // closed during unwinding. With the relative chunk name "ui/Menu.lua" and the folder "scripts"
  // it starts with "scripts/ui/Menu.lua:".
  const char* message = lua_tostring(L.get(), -1);
  throw PackError(JoinPath(scripts, message ? message : name + ": does not compile"));
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The file goes in as it is and is decoded when the bundle loads (by the engine's decoder);
// it is decoded here once too, for its format and length and so an unreadable file stops the
// pack instead of playing as silence.
void addAudio(platform::AssetBundleWriter& writer, const FileItem& item) {
  // The platform supplies the decoder; without one the clip's format cannot be found, so packing
  // stops.
  platform::AudioDecoder* decoder = platform::audioDecoder();
  if (!decoder) throw PackError("no audio decoder to read " + item.file);
  std::vector<std::uint8_t> bytes = readBytes(item.file, "an audio clip");
  const auto pcm = decoder->decode(bytes);
  // Also keeps the two divisions below from dividing by zero.
  if (!pcm || pcm->frequency <= 0 || pcm->channels <= 0 || pcm->samples.empty())
    throw PackError(fmt::format("{}: not a sound file the decoder reads (WAV, Ogg Vorbis or FLAC)", item.file));
  // The samples of all channels are counted together, so 88200 samples in 2 channels are 44100
  // frames, which last 1 second at 44100 Hz.
  const auto frames = pcm->samples.size() / static_cast<std::size_t>(pcm->channels);
  // The bundle gets the file's original bytes; the decoded samples serve only for the numbers
  // beside them. The bytes may be moved because decoding is over.
  writer.addEncodedAudioClip(item.name, pcm->frequency, pcm->channels,
                             static_cast<float>(static_cast<double>(frames) / pcm->frequency), std::move(bytes));
}

// Adds the assets kind by kind, in manifest order within each kind, so the same spec feeds the
// writer in the same sequence. An invalid_argument thrown on the way is rethrown as a PackError
// that names the bundle and the file in hand.
std::vector<std::uint8_t> buildOne(const BundleSpec& spec) {
  platform::AssetBundleWriter writer(spec.name + BundleBuilder::kExtName);
  std::string current;  // what is being added, for the error message
  try {
    for (const std::string& path : spec.templates) {
      current = path;
      std::vector<platform::ObjectDesc> objects;
      const std::string text = textOf(readBytes(path, "a template"));
      // Templates pass the same strict check as the manifest before the scene parser reads them.
      if (auto error = tools::strictJsonError(text, path)) throw PackError(*error);
      try {
        objects = gameshell::parseSceneDescription(text, path);
      } catch (const gameshell::SceneFileError& e) {
        // The message already starts with the path, which was passed as the origin.
        throw PackError(e.what());
      }
      if (objects.empty())
        throw PackError(fmt::format("{}: no objects; each top-level object becomes a template", path));
      // Each top-level object is stored under its own name, and its children stay inside its
      // description.
      for (const platform::ObjectDesc& desc : objects) writer.addTemplate(desc.name, desc);
    }
    for (const FileItem& item : spec.texts) {
      current = item.file;
      writer.addText(item.name, readBytes(item.file, "a text asset"));
    }
    for (const FileItem& item : spec.textures) {
      current = item.file;
      writer.addTexture(item.name, readBytes(item.file, "a texture"));
    }
    for (const FileItem& item : spec.audio) {
      current = item.file;
      addAudio(writer, item);
    }
    for (const FontItem& item : spec.fonts) {
      // A font without a file is identified by its name in messages.
      current = item.file.empty() ? item.name : item.file;
      writer.addFont(item.name, item.size,
                     item.file.empty() ? std::vector<std::uint8_t>{} : readBytes(item.file, "a font"));
    }
    // Cleared so that an error from finish() is reported for the whole bundle and not blamed on
    // the last file added.
    current.clear();
    return writer.finish();
  } catch (const std::invalid_argument& e) {
    throw PackError(current.empty() ? fmt::format("bundle '{}': {}", spec.name, e.what())
                                    : fmt::format("bundle '{}', {}: {}", spec.name, current, e.what()));
  }
}

}  // namespace

// XORs every byte with the low eight bits of the key, so a second call with the same key restores
// the data. A key of 0x1234 uses 0x34; one whose low byte is 0, such as 0x100, changes nothing.
void BundleBuilder::scramble(std::span<std::uint8_t> bytes, int key) {
  const auto low = static_cast<std::uint8_t>(key & 0xFF);
  if (low == 0) return;
  for (std::uint8_t& b : bytes) b ^= low;
}

BuildResult BundleBuilder::buildBundles(const std::string& src, const std::string& out, int key) {
  const std::string manifestPath = JoinPath(src, kManifestFile);
  if (!platform::files().exists(manifestPath))
    throw PackError(fmt::format("{}: no such file (the list of bundles to build)", manifestPath));
  // The manifest's path becomes the origin of all messages, and `src` is the folder its file names
  // are relative to.
  const std::vector<BundleSpec> specs =
      ManifestReader{manifestPath, src}.read(textOf(readBytes(manifestPath, "the list of bundles")));

  // Build every bundle before writing any, so a bad one leaves the output as it was.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  // Each bundle with its own direct dependencies, all with the extension added, since the manifest
  // refers to bundles by their file names.
  std::vector<std::pair<std::string, std::vector<std::string>>> direct;
  for (const BundleSpec& spec : specs) {
    std::vector<std::uint8_t> bytes = buildOne(spec);
    // Has to follow buildOne, as the key is applied to the finished bytes.
    scramble(bytes, key);
    files.emplace_back(spec.name + kExtName, std::move(bytes));
    std::vector<std::string> deps;
    for (const std::string& d : spec.depends) deps.push_back(d + kExtName);
    direct.emplace_back(spec.name + kExtName, std::move(deps));
  }
  std::vector<platform::AssetBundleManifest::Entry> entries;
  try {
    entries = platform::AssetBundleWriter::manifestEntries(direct);
  } catch (const std::invalid_argument& e) {
    throw PackError(fmt::format("{}: the dependencies cannot be ordered: {}", manifestPath, e.what()));
  }
  platform::AssetBundleWriter manifest(kManifestBundle);
  manifest.addManifest(entries, kManifestAsset);
  // The manifest bundle is stored as finish() returns it, without scramble(), unlike the bundles
  // above. It goes in last, so it is also written after the bundles it lists.
  files.emplace_back(kManifestBundle, manifest.finish());

  BuildResult result;
  // The bytes are moved out, so `files` holds no usable data after this loop.
  for (auto& [name, bytes] : files) writeBytes(out, name, std::move(bytes), result);
  return result;
}

BuildResult BundleBuilder::buildLua(const std::string& scripts, const std::string& out, int key) {
  if (!platform::files().isDirectory(scripts))
    throw PackError(fmt::format("{}: no such folder (give the folder that holds the game's *.lua scripts)", scripts));
  std::map<std::string, std::string> byAsset;  // asset name -> relative path, sorted
  for (const std::string& name : platform::files().list(scripts, true)) {
    // The recursive listing also holds folders, marked by a trailing slash, and files of other
    // kinds; both are passed over without an error.
    if (name.empty() || name.back() == '/' || !name.ends_with(".lua")) continue;
    // Only the file name counts: "ui/Menu.lua" becomes "Menu.lua.bytes", and its folder is lost.
    const std::string asset = fs::path(name).filename().string() + ".bytes";
    auto [it, added] = byAsset.emplace(asset, name);
    // emplace keeps the earlier entry, so it->second is the first script and `name` the clashing
    // one.
    if (!added) {
      throw PackError(
          fmt::format("{}: two scripts named '{}' ({} and {}); the script bundle keys scripts by file "
                      "name alone, so rename one",
                      scripts, fs::path(name).filename().string(), it->second, name));
    }
  }
  if (byAsset.empty()) throw PackError(fmt::format("{}: no *.lua scripts in it", scripts));
  // Looked up by asset name, so the main script may lie in a subfolder.
  const auto main = byAsset.find(std::string(kMainScript) + ".bytes");
  if (main == byAsset.end())
    throw PackError(fmt::format("{}: no {}; the shell starts the scripts with it", scripts, kMainScript));
  platform::AssetBundleWriter writer(kLuaBundle);
  // The map is sorted by asset name, so the order in the bundle does not depend on the order of
  // the listing.
  for (const auto& [asset, name] : byAsset) {
    const std::string path = JoinPath(scripts, name);
    std::vector<std::uint8_t> text = readBytes(path, "a script");
    // Must come before the move in the next step, which empties `text`.
    compileCheck(text, scripts, name);
    writer.addText(asset, std::move(text));
  }
  std::vector<std::uint8_t> bytes = writer.finish();
  // The key goes over the complete bundle, after finish() and before the single write.
  scramble(bytes, key);
  BuildResult result;
  writeBytes(out, kLuaBundle, std::move(bytes), result);
  return result;
}

}  // namespace shellpack
