/*
 * Reads a JSON manifest into the layout an image is built from, and writes records and tree nodes
 * back as JSON under the same keys. Reading goes top down: each value is wrapped together with its
 * path in the document, typed accessors check it, and the first mistake throws an error that names
 * the manifest and the place. Each object is checked for unknown keys, so a misspelt optional key
 * is not silently ignored. Limits on tree depth, node count and total data size are applied while
 * reading, not afterwards.
 */
#include "cli/image_manifest.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <type_traits>

#include "cli/error.h"
#include "cli/image_text.h"
#include "cli/text.h"
#include "protocol/component_names.h"

namespace wbu::cli {
namespace {

using protocol::ComponentKind;
using protocol::ComponentRecord;
using protocol::Requirement;
using protocol::TreeNode;

constexpr std::uint32_t kMaxCount = 0xFFFF;         // the format's 16-bit counts
// 64u << 20 is 67108864 bytes, or 64 MiB.
constexpr std::uint32_t kMaxGenerated = 64u << 20;  // generated payloads are for tests and samples
// Held in 64 bits so that a sum can go past it and still compare correctly.
constexpr std::uint64_t kMaxImage = 0xFFFFFFFF;     // offsets and lengths are 32-bit

// Used in both directions: kindOf finds the value for a name, recordJson the name for a value.
// Kinds not listed are read and written as plain numbers.
constexpr std::array<std::pair<std::string_view, ComponentKind>, 3> kKinds{{
    {"hardware", ComponentKind::Hardware},
    {"product", ComponentKind::Product},
    {"software", ComponentKind::Software},
}};

// Serves reading only. requirementJson spells out the same three words itself, so a new kind has
// to be added in both.
constexpr std::array<std::pair<std::string_view, Requirement::Kind>, 3> kRequirementKinds{{
    {"list", Requirement::Kind::List},
    {"range", Requirement::Kind::Range},
    {"none", Requirement::Kind::None},
}};

// Wording for error messages. The test for fractions has to precede is_number, which is true for
// them as well.
std::string typeName(const Json& value) {
  if (value.is_number_float()) return "a number with a fraction";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "text";
  if (value.is_boolean()) return "true or false";
  if (value.is_null()) return "null";
  return std::string(value.is_array() ? "an array" : "an object");
}

// A value of the manifest and the place it has there, for messages.
class Place {
 public:
  // Refers to the manifest's name and the JSON value without copying them, so both must outlive
  // each Place made from them. A parent Place may go before its members and elements, because
  // these refer to the document and carry a path of their own.
  Place(const std::string& manifest, const Json& value, std::string path)
      : manifest_(manifest), value_(value), path_(std::move(path)) {}

  // Names the exact value, as in "m.json: tree.children[2].tag: ..." for a bad tag. At the top of
  // the document the path is empty and is left out.
  [[noreturn]] void fail(const std::string& message) const {
    throw CliError(ExitCode::Image, manifest_ + ": " + (path_.empty() ? "" : path_ + ": ") + message);
  }

  // An object whose keys are all among `known`.
  void object(std::initializer_list<std::string_view> known) const {
    // Readers call this before they use optional keys, since a misspelt one would otherwise just
    // look absent.
    if (!value_.is_object()) fail("expected an object, not " + typeName(value_));
    for (const auto& [key, ignored] : value_.items()) {
      if (std::ranges::find(known, key) == known.end()) {
        fail("unknown key \"" + printable(key) + "\"");
      }
    }
  }

  bool has(std::string_view key) const { return value_.contains(key); }

  // Only an absent key gives nothing. A key that is present with null gives a Place, and the typed
  // accessors then refuse the null.
  std::optional<Place> optional(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return member(key);
  }

  // For required keys. The error carries the path of the enclosing object, as the missing member
  // has no place of its own.
  Place operator[](std::string_view key) const {
    if (!has(key)) fail("\"" + std::string(key) + "\" is missing");
    return member(key);
  }

  // At most as many as the format's 16-bit counts can say.
  std::vector<Place> elements() const {
    if (!value_.is_array()) fail("expected an array, not " + typeName(value_));
    if (value_.size() > kMaxCount) fail("more than " + std::to_string(kMaxCount) + " entries");
    std::vector<Place> places;
    for (std::size_t i = 0; i < value_.size(); ++i) {
      // Counts from 0, so the first component appears in messages as components[0].
      places.emplace_back(manifest_, value_[i], path_ + "[" + std::to_string(i) + "]");
    }
    return places;
  }

  // A JSON number or its text ("0x…" or decimal).
  std::uint32_t number(std::uint32_t maximum) const {
    if (value_.is_string()) return guarded([&] { return parseNumber(value_.get<std::string>(), maximum); });
    // The JSON library treats 1.0 and 1e3 as floating-point numbers, so they are refused here even
    // though their values are whole.
    if (!value_.is_number_integer()) fail("expected a whole number, not " + typeName(value_));
    // The library stores non-negative whole numbers from a document as unsigned, so only the
    // others need a look at the sign. Testing this first keeps a negative value out of the
    // unsigned conversion below.
    const bool negative = !value_.is_number_unsigned() && value_.get<std::int64_t>() < 0;
    if (negative || value_.get<std::uint64_t>() > maximum) {
      fail(value_.dump() + " is not a number from 0 to " + std::to_string(maximum));
    }
    return static_cast<std::uint32_t>(value_.get<std::uint64_t>());
  }

  // A name of the table or a 16-bit number.
  std::uint16_t identifier() const {
    if (value_.is_string()) return guarded([&] { return parseIdentifier(value_.get<std::string>()); });
    // The limit passed to number() makes the narrowing lossless.
    return static_cast<std::uint16_t>(number(0xFFFF));
  }

  Version version() const {
    if (!value_.is_string()) fail("expected a version as text, such as \"2.10\", not " + typeName(value_));
    return guarded([&] { return parseVersion(value_.get<std::string>()); });
  }

  std::string text() const {
    if (!value_.is_string()) fail("expected text, not " + typeName(value_));
    return value_.get<std::string>();
  }

  bool flag() const {
    if (!value_.is_boolean()) fail("expected true or false, not " + typeName(value_));
    return value_.get<bool>();
  }

  const Json& json() const { return value_; }

 private:
  // The key must exist, because at() would throw an error that names no place; both callers test
  // has() first.
  Place member(std::string_view key) const {
    return Place(manifest_, value_.at(key),
                 path_.empty() ? std::string(key) : path_ + "." + std::string(key));
  }

  // Runs a parser that sees only the text, and turns its InvalidText into an error that also names
  // the place. fail does not return, so the catch block needs no value.
  template <typename Parse>
  std::invoke_result_t<Parse> guarded(Parse parse) const {
    try {
      return parse();
    } catch (const InvalidText& error) {
      fail(error.what());
    }
  }

  const std::string& manifest_;
  const Json& value_;
  std::string path_;
};

// Whether the place holds a name rather than a number, which may be given as text.
bool isName(const Place& place) {
  // The first character decides: "16" and "0x10" are numbers, "list" is a name. Empty text and
  // "-1" count as names too, and then fail the lookup with a message that lists the accepted
  // words.
  return place.json().is_string() && (place.text().empty() || place.text()[0] < '0' || place.text()[0] > '9');
}

// Takes a listed name or any 16-bit number, so kinds without a name can be given as well.
std::uint16_t kindOf(const Place& place) {
  if (!isName(place)) return static_cast<std::uint16_t>(place.number(0xFFFF));
  const auto known =
      std::ranges::find(kKinds, place.text(), &std::pair<std::string_view, ComponentKind>::first);
  if (known == kKinds.end()) {
    place.fail("expected \"hardware\", \"product\", \"software\" or a number, not \"" +
               printable(place.text()) + "\"");
  }
  return static_cast<std::uint16_t>(known->second);
}

// The kind is read early because it decides how the revision is written: software may give a
// version text, while other kinds give major and minor.
ComponentRecord readRecord(const Place& place) {
  place.object({"kind", "aux", "component", "variant", "version", "major", "minor", "extra"});
  ComponentRecord record;
  record.kind = kindOf(place["kind"]);
  if (const auto aux = place.optional("aux")) record.aux = static_cast<std::uint16_t>(aux->number(0xFFFF));
  record.component = place["component"].identifier();
  record.variant = place["variant"].identifier();
  const bool software = record.kind == static_cast<std::uint16_t>(ComponentKind::Software);
  if (const auto version = place.optional("version")) {
    if (!software) {
      version->fail("only software records have a version; give \"major\" and \"minor\"");
    }
    // Both forms fill the same two fields, so accepting them together would leave open which one
    // counts.
    if (place.has("major") || place.has("minor"))
      version->fail("give either \"version\" or \"major\" and \"minor\"");
    const Version parsed = version->version();
    record.major = parsed.major;
    record.minor = parsed.minor;
  } else {
    // A software record with neither is missing its version.
    record.major = place[software && !place.has("major") ? "version" : "major"].identifier();
    // Left out, minor keeps its default. Software that gives only a minor has already failed above
    // for want of a version.
    if (const auto minor = place.optional("minor"))
      record.minor = static_cast<std::uint16_t>(minor->number(0xFFFF));
  }
  if (const auto extra = place.optional("extra")) {
    const std::uint32_t value = extra->number(0xFFFFFFFF);
    // The upper half goes first: 0x00010002 becomes 1 and 2. recordJson joins them the same way.
    record.extra = {static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value)};
  }
  return record;
}

// The kind is read before the keys are checked, since it decides which other keys are allowed.
Requirement readRequirement(const Place& place) {
  Requirement requirement;
  const Place kind = place["kind"];
  if (isName(kind)) {
    const auto known = std::ranges::find(kRequirementKinds, kind.text(),
                                         &std::pair<std::string_view, Requirement::Kind>::first);
    if (known == kRequirementKinds.end()) {
      kind.fail("expected \"list\", \"range\", \"none\" or a number, not \"" + printable(kind.text()) + "\"");
    }
    requirement.kind = static_cast<std::uint16_t>(known->second);
  } else {
    requirement.kind = static_cast<std::uint16_t>(kind.number(0xFFFF));
  }

  switch (static_cast<Requirement::Kind>(requirement.kind)) {
    case Requirement::Kind::List:
      place.object({"kind", "component", "variant", "values"});
      for (const Place& value : place["values"].elements()) requirement.values.push_back(value.identifier());
      break;
    case Requirement::Kind::Range: {
      place.object({"kind", "component", "variant", "minimum", "maximum"});
      const Version minimum = place["minimum"].version();
      const Version maximum = place["maximum"].version();
      requirement.minimumMajor = minimum.major;
      requirement.minimumMinor = minimum.minor;
      requirement.maximumMajor = maximum.major;
      requirement.maximumMinor = maximum.minor;
      break;
    }
    default:  // none, and kinds that are always satisfied: nothing follows the kind
      place.object({"kind"});
      return requirement;
  }
  // Shared by lists and ranges; the other kinds have already returned.
  requirement.component = place["component"].identifier();
  requirement.variant = place["variant"].identifier();
  return requirement;
}

// Bounded as readers bound trees, so that what is built can be read.
class TreeBuilder {
 public:
  // Reads a node and its children by recursion. The root has depth 0, so a depth equal to
  // kMaxTreeDepth is one level too many, and testing it on entry also bounds the recursion itself.
  TreeNode node(const Place& place, std::size_t depth) {
    if (depth >= protocol::kMaxTreeDepth) {
      place.fail("nested deeper than the " + std::to_string(protocol::kMaxTreeDepth) +
                 " levels an image may have");
    }
    // Counts over the whole tree and not per parent, so a builder serves one tree only.
    if (++nodes_ > protocol::kMaxTreeNodes) {
      place.fail("more than the " + std::to_string(protocol::kMaxTreeNodes) + " nodes an image may have");
    }
    place.object({"tag", "records", "requirement", "children"});
    TreeNode node;
    // This key and the three below are optional; one left out keeps the node's default.
    if (const auto tag = place.optional("tag")) node.tag = static_cast<std::uint16_t>(tag->number(0xFFFF));
    if (const auto records = place.optional("records")) {
      for (const Place& record : records->elements()) node.records.push_back(readRecord(record));
    }
    if (const auto requirement = place.optional("requirement"))
      node.requirement = readRequirement(*requirement);
    if (const auto children = place.optional("children")) {
      // The local variable hides the method of the same name, hence the explicit this.
      for (const Place& child : children->elements()) node.children.push_back(this->node(child, depth + 1));
    }
    return node;
  }

 private:
  std::size_t nodes_ = 0;
};

// Pseudo-random bytes from a generator whose sequence the C++ standard fixes, so the same seed and
// size give the same payload on each platform. A seed left out counts as 0.
std::vector<std::uint8_t> generatedPayload(const Place& place) {
  place.object({"bytes", "seed"});
  const std::uint32_t size = place["bytes"].number(kMaxGenerated);
  const auto seed = place.optional("seed");
  std::mt19937 random(seed ? seed->number(0xFFFFFFFF) : 0);
  std::vector<std::uint8_t> bytes(size);
  // Takes the top byte of each 32-bit output, one output per payload byte.
  std::ranges::generate(bytes, [&random] { return static_cast<std::uint8_t>(random() >> 24); });
  return bytes;
}

// A relative path starts from the base directory, while an absolute one replaces it. The room is
// what the 32-bit limit still leaves, and the size is tested against it before memory is taken for
// the data.
std::vector<std::uint8_t> filePayload(const Place& place, const std::filesystem::path& base,
                                      std::uint64_t room) {
  const std::filesystem::path file = base / pathFromUtf8(place.text());
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) place.fail("cannot read \"" + printable(file.string()) + "\": " + error.message());
  if (size > room) place.fail("\"" + printable(file.string()) + "\" does not fit: images end at 4 GiB");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // Getting fewer bytes than the size found above is an error too, as when the file shrinks in
  // between.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    place.fail("cannot read \"" + printable(file.string()) + "\"");
  }
  return bytes;
}

std::vector<protocol::ImageComponent> readComponents(const Place& place, const std::filesystem::path& base) {
  std::vector<protocol::ImageComponent> components;
  std::uint64_t total = 0;
  for (const Place& entry : place.elements()) {
    entry.object({"tag", "record", "file", "generate", "raw"});
    protocol::ImageComponent component;
    if (const auto tag = entry.optional("tag"))
      component.tag = static_cast<std::uint16_t>(tag->number(0xFFFF));
    component.record = readRecord(entry["record"]);
    // True when both keys are given and when neither is; exactly one is required.
    if (entry.has("file") == entry.has("generate")) entry.fail("give either \"file\" or \"generate\"");
    // The total is at most kMaxImage at the start of each turn, because the check below throws
    // otherwise, so this subtraction cannot wrap.
    std::vector<std::uint8_t> payload = entry.has("file")
                                            ? filePayload(entry["file"], base, kMaxImage - total)
                                            : generatedPayload(entry["generate"]);
    const auto raw = entry.optional("raw");
    // With raw set to true the payload is stored unchanged; left out or false, it goes through
    // makeBlocks.
    component.data = raw && raw->flag() ? std::move(payload) : protocol::makeBlocks(payload);
    // Counts the data as stored, whose length may differ from the payload's after makeBlocks, so
    // the limit is tested again here.
    total += component.data.size();
    if (total > kMaxImage) entry.fail("the components do not fit: images end at 4 GiB");
    components.push_back(std::move(component));
  }
  return components;
}

// A value without a name stays a number, which identifier() reads as well.
Json identifierJson(std::uint16_t value) {
  if (const auto name = protocol::componentNameOf(value)) return std::string(*name);
  return value;
}

// Names only where values are identifiers rather than plain numbers; see valueText().
Json valueJson(std::uint16_t value) {
  const std::string text = valueText(value);
  // Text that merely repeats the decimal number goes out as a JSON number, so only real names
  // become strings.
  if (text == std::to_string(value)) return value;
  return text;
}

// Writes the keys that readRequirement accepts for the kind. None and unlisted kinds return early
// with the kind alone, because reading refuses further keys for them.
Json requirementJson(const Requirement& requirement) {
  Json object = Json::object();
  switch (static_cast<Requirement::Kind>(requirement.kind)) {
    case Requirement::Kind::List:
      object["kind"] = "list";
      break;
    case Requirement::Kind::Range:
      object["kind"] = "range";
      break;
    case Requirement::Kind::None:
      object["kind"] = "none";
      return object;
    default:
      object["kind"] = requirement.kind;
      return object;
  }
  object["component"] = identifierJson(requirement.component);
  object["variant"] = identifierJson(requirement.variant);
  if (requirement.kind == static_cast<std::uint16_t>(Requirement::Kind::List)) {
    object["values"] = Json::array();
    for (const std::uint16_t value : requirement.values) object["values"].push_back(valueJson(value));
  } else {
    object["minimum"] = versionText(requirement.minimumMajor, requirement.minimumMinor);
    object["maximum"] = versionText(requirement.maximumMajor, requirement.maximumMinor);
  }
  return object;
}

}  // namespace

// Returns a complete layout with all payloads loaded, or throws; there is no partial result.
protocol::ImageLayout readManifest(const std::filesystem::path& manifest) {
  const std::string name = printable(manifest.string());
  std::ifstream in(manifest, std::ios::binary);
  if (!in) throw CliError(ExitCode::Image, "cannot read the manifest " + name);
  Json document;
  try {
    document = Json::parse(in);
  } catch (const Json::parse_error& error) {
    // Without the library's "[json.exception.parse_error.101] " prefix.
    const std::string message = error.what();
    throw CliError(ExitCode::Image, name + ": " + printable(message.substr(message.find("] ") + 2)));
  }

  // Each Place below refers to the name and the document, so both must stay alive and unchanged
  // until the layout is filled.
  const Place top(name, document, "");
  top.object({"identity", "tree", "components", "checksumEnd"});
  protocol::ImageLayout layout;
  if (const auto identity = top.optional("identity")) {
    layout.identity = readRecord(*identity);
  } else {
    // Without an identity the image gets this software record with major 1; fields not named here
    // keep their defaults.
    layout.identity = {.kind = static_cast<std::uint16_t>(ComponentKind::Software),
                       .component = protocol::SW_COMP_RMU_FILE,
                       .variant = protocol::SW_COPT_MAIN_NONE,
                       .major = 1};
  }
  // A new builder starts its node count at 0. The tree is the only required key at the top.
  layout.root = TreeBuilder().node(top["tree"], 0);
  if (const auto components = top.optional("components")) {
    layout.components = readComponents(*components, manifest.parent_path());
  }
  if (const auto end = top.optional("checksumEnd")) layout.checksumEnd = end->number(0xFFFFFFFF);
  return layout;
}

// Software gets a version text and other kinds get major and minor, never both, because readRecord
// refuses the mixture.
Json recordJson(const ComponentRecord& record) {
  Json object = Json::object();
  const auto known = std::ranges::find(kKinds, static_cast<ComponentKind>(record.kind),
                                       &std::pair<std::string_view, ComponentKind>::second);
  if (known != kKinds.end()) {
    object["kind"] = known->first;
  } else {
    object["kind"] = record.kind;
  }
  object["aux"] = record.aux;
  object["component"] = identifierJson(record.component);
  object["variant"] = identifierJson(record.variant);
  if (record.kind == static_cast<std::uint16_t>(ComponentKind::Software)) {
    object["version"] = versionText(record.major, record.minor);
  } else {
    object["major"] = valueJson(record.major);
    object["minor"] = record.minor;
  }
  // Widened before the shift, as a 16-bit value would be promoted to a signed int and could be
  // shifted into its sign bit. The halves 1 and 2 give 65536 + 2 = 65538.
  object["extra"] = (std::uint32_t{record.extra[0]} << 16) | record.extra[1];
  return object;
}

// Mirrors TreeBuilder::node with the same four keys, and writes the arrays even when they are
// empty.
Json nodeJson(const TreeNode& node) {
  Json object = Json::object();
  object["tag"] = node.tag;
  object["records"] = Json::array();
  for (const ComponentRecord& record : node.records) object["records"].push_back(recordJson(record));
  object["requirement"] = requirementJson(node.requirement);
  object["children"] = Json::array();
  for (const TreeNode& child : node.children) object["children"].push_back(nodeJson(child));
  return object;
}

}  // namespace wbu::cli
