// The type library is built from wbucore.idl on Windows only, but clients bind to it exactly as
// they bind to the C++ interface: these tests read the IDL as text and hold it to the dispatch
// table (names and ids in slot order), to iwbutalk.h (parameters) and to the identity constants,
// so that it cannot drift while the Linux build is all that runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "component/dispatch_table.h"

namespace wbu::testing {
namespace {

// A file that cannot be opened gives an empty string and no error here;
// InterfaceDescription::SetUp turns that emptiness into a failed test that names the path.
std::string readText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text of nothing but blanks returns early, since substr with npos as its start would throw.
// Otherwise the end is inclusive, hence the + 1: for " ab " first is 1, the last non-blank is 2,
// and two characters are kept.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Comments become a space; string literals stay as they are (a helpstring may hold "//").
std::string withoutComments(const std::string& text) {
  // The index i is left on the last character of whatever was consumed, because the loop's own ++i
  // then steps past it. The three branches below rely on that.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      const std::size_t end = std::min(text.find('"', i + 1), text.size() - 1);
      out.append(text, i, end - i + 1);
      i = end;
    } else if (text.compare(i, 2, "//") == 0) {
      // Stops one short of the newline, so the next round copies the newline itself and the line
      // structure survives. A comment on a last line without a newline ends the loop.
      i = std::min(text.find('\n', i), text.size()) - 1;
      out += ' ';
    } else if (text.compare(i, 2, "/*") == 0) {
      i = std::min(text.find("*/", i + 2), text.size() - 2) + 1;
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at the commas outside parentheses, brackets and string literals.
std::vector<std::string> splitTopLevel(std::string_view text) {
  // With `id(47), helpstring("method SetChannel")` this gives two parts, and with "[in, out] int*
  // a, [in] int b" also two, as the comma inside the brackets is at depth 1.
  std::vector<std::string> parts;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    // Inside a literal neither brackets nor commas count, so a helpstring may hold them without
    // upsetting the depth.
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(trimmed(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  // Blank text gives no parts, which is how a method without parameters is read. Once a comma has
  // been seen the last piece is kept even if empty: "a," gives "a" and "", and the empty piece
  // then fails the parameter patterns instead of passing unnoticed.
  if (!trimmed(text.substr(start)).empty() || !parts.empty()) parts.push_back(trimmed(text.substr(start)));
  return parts;
}

// A declaration of the form `[attributes] keyword name heading { body }`.
struct Declaration {
  // Taken from the bracket that ends directly before the keyword, split and trimmed; empty when no
  // such bracket stands there.
  std::vector<std::string> attributes;
  // What lies between the name and the opening brace, trimmed, such as ": IDispatch" for a base
  // interface.
  std::string heading;
  // The text between the outer braces, without them. It can be searched again, as differences does
  // to find the coclass inside the library.
  std::string body;
};

std::optional<Declaration> findDeclaration(const std::string& text, const std::string& keyword,
                                           const std::string& name) {
  // The first match of keyword and name decides, so the definition must come before other
  // mentions, such as the coclass's own "interface IWbuTalk;". The word boundaries keep a longer
  // name with the same beginning from matching.
  std::smatch found;
  if (!std::regex_search(text, found, std::regex("\\b" + keyword + "\\s+" + name + "\\b")))
    return std::nullopt;
  const auto at = static_cast<std::size_t>(found.position(0));
  Declaration declaration;
  // The attributes must end right before the keyword, with only blanks between. For a declaration
  // at position 0 the index at - 1 would wrap around, so 0 is passed instead and the test on at
  // below rejects the result.
  const std::size_t close = text.find_last_not_of(" \t\r\n", at == 0 ? 0 : at - 1);
  if (at > 0 && close != std::string::npos && text[close] == ']') {
    const std::size_t open = text.rfind('[', close);
    if (open != std::string::npos)
      declaration.attributes = splitTopLevel(std::string_view(text).substr(open + 1, close - open - 1));
  }
  // A mention with no brace after it is no definition, and the caller gets nullopt rather than
  // half a declaration.
  const std::size_t brace = text.find('{', at);
  if (brace == std::string::npos) return std::nullopt;
  const std::size_t afterName = at + static_cast<std::size_t>(found.length(0));
  declaration.heading = trimmed(std::string_view(text).substr(afterName, brace - afterName));
  // Nested braces, such as a coclass within a library, raise the depth; the body ends at the brace
  // that brings it back to 0. Braces that never balance fall out of the loop and give nullopt.
  int depth = 0;
  for (std::size_t i = brace; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) {
      declaration.body = text.substr(brace + 1, i - brace - 1);
      return declaration;
    }
  }
  return std::nullopt;
}

// Compares whole attributes character by character, so "version(1.1)" or a different letter case
// in a helpstring does not pass for the expected one.
bool has(const std::vector<std::string>& attributes, const std::string& attribute) {
  return std::find(attributes.begin(), attributes.end(), attribute) != attributes.end();
}

std::string upper(std::string text) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The {XXXXXXXX-...} form the registry uses, as the IDL's uuid(...) attribute gives it.
std::string uuidOf(const std::vector<std::string>& attributes) {
  // "uuid(" is five characters and the closing parenthesis one, hence substr(5, size - 6). Upper
  // case makes the comparison with com::formatGuid independent of how the IDL writes its hex
  // digits.
  for (const std::string& attribute : attributes)
    if (attribute.starts_with("uuid(") && attribute.ends_with(")"))
      return "{" + upper(trimmed(attribute.substr(5, attribute.size() - 6))) + "}";
  // No braced GUID can equal this text, so a missing uuid is reported as a difference like a wrong
  // one.
  return "(none)";
}

// Narrows each UTF-16 unit to one char, which is right only for ASCII; the dispatch table's method
// names are what it is used on.
std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// One method as the IDL declares it. differences collects these in order of declaration, so the
// index in its vector is also the index into the dispatch table.
struct Method {
  std::string name;
  std::string parameters;  // "[direction] type name, ..." with IDL types
  std::vector<std::string> attributes;
};

// What the IDL must say for a C++ parameter list: INT is IDL int, a written parameter is
// [in, out], a read one [in].
std::optional<std::string> idlParameters(const std::string& cppParameters, std::string& problem) {
  // Only INT and BSTR with at most one star are understood. Another type, or a second star, makes
  // the result nullopt and sets problem, so a new kind of parameter has to be added here first.
  static const std::regex parameter(R"(^(INT|BSTR)\s*(\*?)\s*(\w+)$)");
  std::string out;
  for (const std::string& each : splitTopLevel(cppParameters)) {
    std::smatch part;
    if (!std::regex_match(each, part, parameter)) {
      problem = "unrecognised C++ parameter '" + each + "'";
      return std::nullopt;
    }
    // The star alone decides the direction: "INT* retval" becomes "[in,out] int* retval" and "BSTR
    // password" becomes "[in] BSTR password". Names are carried over, so a renamed parameter shows
    // up as well.
    const bool written = part[2].length() != 0;
    out += std::string(out.empty() ? "" : ", ") + (written ? "[in,out] " : "[in] ") +
           (part[1] == "INT" ? "int" : "BSTR") + (written ? "* " : " ") + part[3].str();
  }
  return out;
}

// The IDL's own parameter list in the same canonical form.
std::optional<std::string> canonicalParameters(const std::string& idlParameters, std::string& problem) {
  // Here the type may be any single word. A wrong one such as long is therefore not refused but
  // carried into the result, where the comparison reports it with both lists side by side.
  static const std::regex parameter(R"(^\[([^\]]*)\]\s*(\w+)\s*(\*?)\s*(\w+)$)");
  std::string out;
  for (const std::string& each : splitTopLevel(idlParameters)) {
    std::smatch part;
    if (!std::regex_match(each, part, parameter)) {
      problem = "unrecognised IDL parameter '" + each + "'";
      return std::nullopt;
    }
    std::string direction;
    // Rejoining the words drops the spaces the IDL puts after commas: "[in, out]" becomes
    // "[in,out]", the spelling idlParameters produces. The order of the words is kept, so "[out,
    // in]" would count as different.
    for (const std::string& word : splitTopLevel(part[1].str()))
      direction += (direction.empty() ? "" : ",") + word;
    out += std::string(out.empty() ? "" : ", ") + "[" + direction + "] " + part[2].str() +
           (part[3].length() != 0 ? "* " : " ") + part[4].str();
  }
  return out;
}

// Every way the IDL departs from the C++ interface, its dispatch table and its identity; empty
// when they agree.
std::vector<std::string> differences(const std::string& idlText, const std::string& headerText) {
  // Differences are gathered rather than returned at the first one, so a single run shows how far
  // the IDL has drifted. Identity comes first, then the methods slot by slot.
  std::vector<std::string> found;
  // The patterns below work on plain text and would take a declaration quoted in a comment for a
  // real one.
  const std::string idl = withoutComments(idlText);

  const auto talkInterface = findDeclaration(idl, "interface", "IWbuTalk");
  const auto library = findDeclaration(idl, "library", "WBUCORELib");
  const auto coclass = library ? findDeclaration(library->body, "coclass", "WbuTalk") : std::nullopt;
  // The three declarations are dereferenced throughout what follows, so without them there is
  // nothing further to compare.
  if (!talkInterface || !library || !coclass)
    return {"the IDL lacks interface IWbuTalk, library WBUCORELib or coclass WbuTalk"};

  // Identity.
  if (uuidOf(talkInterface->attributes) != com::formatGuid(IID_IWbuTalk))
    found.push_back("interface uuid " + uuidOf(talkInterface->attributes));
  if (uuidOf(library->attributes) != com::formatGuid(LIBID_WBUCORELib))
    found.push_back("library uuid " + uuidOf(library->attributes));
  if (uuidOf(coclass->attributes) != com::formatGuid(CLSID_WbuTalk))
    found.push_back("class uuid " + uuidOf(coclass->attributes));
  // These attributes may stand in any order, and others beside them are not reported; for the
  // coclass and the methods the number of attributes is checked too.
  for (const char* attribute : {"object", "dual", "oleautomation", R"(helpstring("IWbuTalk Interface"))"})
    if (!has(talkInterface->attributes, attribute))
      found.push_back(std::string("interface without ") + attribute);
  if (talkInterface->heading != ": IDispatch")
    found.push_back("interface heading '" + talkInterface->heading + "'");
  for (const char* attribute : {"version(1.0)", R"(helpstring("WbuCore 1.0 Type Library"))"})
    if (!has(library->attributes, attribute)) found.push_back(std::string("library without ") + attribute);
  if (!std::regex_search(library->body, std::regex(R"(importlib\s*\(\s*"stdole2\.tlb"\s*\)\s*;)")))
    found.push_back("library without importlib(\"stdole2.tlb\")");
  // One of the two attributes is the uuid checked above, the other this helpstring. The count is
  // what catches an addition such as noncreatable.
  if (coclass->attributes.size() != 2 || !has(coclass->attributes, R"(helpstring("WbuTalk Class"))"))
    found.push_back("class attributes other than uuid and helpstring(\"WbuTalk Class\")");
  // The pattern has to match the whole body, so a second interface in the coclass is a difference,
  // not just a missing default one.
  if (!std::regex_match(coclass->body, std::regex(R"(\s*\[\s*default\s*\]\s*interface\s+IWbuTalk\s*;\s*)")))
    found.push_back("class body other than [default] interface IWbuTalk");

  // The interface's methods, in slot order; any text that is not a method is a difference too.
  static const std::regex idlMethod(R"(\[([^\]]*)\]\s*HRESULT\s+(\w+)\s*\(([^)]*)\)\s*;)");
  // While the matches are walked, rest collects the text between them and from marks the end of
  // the last one. What is left over can then be reported instead of being skipped by the pattern.
  std::vector<Method> methods;
  std::string rest;
  std::size_t from = 0;
  for (auto it = std::sregex_iterator(talkInterface->body.begin(), talkInterface->body.end(), idlMethod);
       it != std::sregex_iterator(); ++it) {
    rest += talkInterface->body.substr(from, static_cast<std::size_t>(it->position(0)) - from);
    from = static_cast<std::size_t>(it->position(0) + it->length(0));
    std::string problem;
    const auto parameters = canonicalParameters((*it)[3].str(), problem);
    // A method with an unreadable parameter list is still appended, with an empty list, because
    // leaving it out would shift the methods after it and report them in the wrong slots.
    if (!parameters) found.push_back((*it)[2].str() + ": " + problem);
    methods.push_back({(*it)[2].str(), parameters.value_or(""), splitTopLevel((*it)[1].str())});
  }
  rest += talkInterface->body.substr(from);
  // "void FWUPGCleanUp();" lands here with its attributes, since the pattern demands HRESULT. It
  // is then also missing from methods, so the counts below differ as well.
  if (!trimmed(rest).empty()) found.push_back("IWbuTalk holds what is no HRESULT method: " + trimmed(rest));

  static const std::regex cppMethod(R"(WBU_METHOD\s+(\w+)\s*\(([^)]*)\)\s*=\s*0\s*;)");
  // If the header holds no such struct, cppMethods stays empty and the count comparison reports
  // it.
  const auto cpp = findDeclaration(withoutComments(headerText), "struct", "IWbuTalk");
  std::vector<std::pair<std::string, std::string>> cppMethods;
  if (cpp) {
    for (auto it = std::sregex_iterator(cpp->body.begin(), cpp->body.end(), cppMethod);
         it != std::sregex_iterator(); ++it)
      cppMethods.emplace_back((*it)[1].str(), (*it)[2].str());
  }

  const auto table = component::dispatch::methods();
  if (methods.size() != table.size())
    found.push_back("the IDL declares " + std::to_string(methods.size()) + " methods, the dispatch table " +
                    std::to_string(table.size()));
  if (cppMethods.size() != table.size())
    found.push_back("iwbutalk.h declares " + std::to_string(cppMethods.size()) +
                    " methods, the dispatch table " + std::to_string(table.size()));
  // Differing counts have been reported already; the shortest list bounds the loop, so the slots
  // that exist on all sides are still compared.
  for (std::size_t i = 0; i < std::min({methods.size(), table.size(), cppMethods.size()}); ++i) {
    const Method& method = methods[i];
    const std::string expected = ascii(table[i].name);
    // The first seven vtable slots, 0 to 6, belong to IUnknown (three) and IDispatch (four). Index
    // 16 is thus slot 23.
    const std::string slot = "slot " + std::to_string(i + 7) + ": ";
    if (cppMethods[i].first != expected)
      found.push_back(slot + cppMethods[i].first + " in iwbutalk.h, " + expected + " in the dispatch table");
    if (method.name != expected) {
      found.push_back(slot + method.name + " in the IDL, " + expected + " in the dispatch table");
      // With another method in this slot, comparing its id, helpstring and parameters would only
      // repeat the same displacement in more words.
      continue;
    }
    const std::string id = "id(" + std::to_string(table[i].id) + ")";
    const std::string help = "helpstring(\"method " + expected + "\")";
    if (!has(method.attributes, id)) found.push_back(expected + ": dispatch id is not " + id);
    if (!has(method.attributes, help))
      found.push_back(expected + ": helpstring is not \"method " + expected + "\"");
    // Both expected attributes are looked up above, so the count adds the check for extra ones,
    // such as propget.
    if (method.attributes.size() != 2)
      found.push_back(expected + ": attributes other than id and helpstring");
    std::string problem;
    // The list derived from the header is the reference. Both sides are in the same canonical
    // spelling, so plain string equality is enough.
    const auto wanted = idlParameters(cppMethods[i].second, problem);
    if (!wanted) {
      found.push_back(expected + ": " + problem);
    } else if (method.parameters != *wanted) {
      found.push_back(expected + ": parameters (" + method.parameters + ") in the IDL, (" + *wanted +
                      ") from iwbutalk.h");
    }
  }
  return found;
}

// Holds the two texts. They are read while the fixture is constructed, before SetUp looks at them,
// and are const: a test that needs a changed text edits its own copy.
class InterfaceDescription : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so an unreadable file is not
  // mistaken for one full of differences.
  void SetUp() override {
    ASSERT_FALSE(idl.empty()) << "cannot read " << WBU_CORE_IDL;
    ASSERT_FALSE(header.empty()) << "cannot read " << WBU_TALK_HEADER;
  }
  const std::string idl = readText(WBU_CORE_IDL);
  const std::string header = readText(WBU_TALK_HEADER);
};

// The check on the real files. The edited texts in the other tests build on it: their extra
// differences mean something only because the unedited pair has none.
TEST_F(InterfaceDescription, AgreesWithTheInterfaceItsDispatchTableAndItsIdentity) {
  EXPECT_THAT(differences(idl, header), ::testing::IsEmpty());
}

// The declaration of one method, its attributes included, as the IDL writes it.
std::string declarationOf(const std::string& idl, const std::string& name) {
  // Works on the raw IDL, so the result can be found and erased there. The newline after the
  // semicolon belongs to the match, and the list must start with id(...). Without a match the
  // result is empty, which the caller asserts against.
  std::smatch found;
  const std::regex declaration(R"(\[id\(\d+\)[^\]]*\]\s*HRESULT\s+)" + name + R"(\s*\([^)]*\)\s*;\n)");
  return std::regex_search(idl, found, declaration) ? found.str(0) : std::string();
}

// One edit of the IDL and the difference it must produce.
struct Drift {
  // Names the test too, with characters other than letters and digits replaced, so the entries
  // must differ in this text.
  const char* what;
  // Has to occur exactly once in the IDL, spelled as the file spells it, blanks included.
  const char* from;
  const char* to;
  // The beginning of one expected difference, not necessarily its full text. Parameter lists
  // appear in canonical form here, "[in,out]", while from and to use the IDL's own "[in, out]".
  const char* reported;
};

// Each entry breaks one thing differences looks at: names, ids, parameter lists, attributes,
// identity or the coclass body. A check added there needs an entry here to show that it fires.
const Drift kDrifts[] = {
    {"method renamed", "HRESULT GetChannel(", "HRESULT GetChannels(",
     "slot 23: GetChannels in the IDL, GetChannel in the dispatch table"},
    {"dispatch id changed", "[id(47), helpstring(\"method SetChannel\")]",
     "[id(34), helpstring(\"method SetChannel\")]", "SetChannel: dispatch id is not id(47)"},
    {"parameter added", "HRESULT ClearEventLog([in] int deviceIndex);",
     "HRESULT ClearEventLog([in] int deviceIndex, [in] int extra);",
     "ClearEventLog: parameters ([in] int deviceIndex, [in] int extra) in the IDL, ([in] int deviceIndex) "
     "from "
     "iwbutalk.h"},
    {"parameter dropped", "HRESULT ResetWbu([in] BSTR password, [in] int index);",
     "HRESULT ResetWbu([in] int index);",
     "ResetWbu: parameters ([in] int index) in the IDL, ([in] BSTR password, [in] int index) from "
     "iwbutalk.h"},
    {"parameter type changed", "HRESULT GetDeviceCount([in, out] int* ret);",
     "HRESULT GetDeviceCount([in, out] long* ret);",
     "GetDeviceCount: parameters ([in,out] long* ret) in the IDL, ([in,out] int* ret) from iwbutalk.h"},
    {"parameter renamed", "[in, out] int* num_update", "[in, out] int* updates",
     "FWUpgPrep: parameters ([in] BSTR bstr_password, [in] int device_index, [in] BSTR image_file, [in,out] "
     "int* "
     "updates, [in,out] int* retval) in the IDL, ([in] BSTR bstr_password, [in] int device_index, [in] BSTR "
     "image_file, [in,out] int* num_update, [in,out] int* retval) from iwbutalk.h"},
    {"direction changed", "HRESULT GetESSIDEx([in, out] BSTR* retESSID,",
     "HRESULT GetESSIDEx([out] BSTR* retESSID,",
     "GetESSIDEx: parameters ([out] BSTR* retESSID, [in] int deviceIndex) in the IDL, ([in,out] BSTR* "
     "retESSID, "
     "[in] int deviceIndex) from iwbutalk.h"},
    {"helpstring changed", "helpstring(\"method Scan\")", "helpstring(\"method scan\")",
     "Scan: helpstring is not \"method Scan\""},
    {"attribute added", "[id(4), helpstring(\"method GetDeviceCount\")]",
     "[id(4), propget, helpstring(\"method GetDeviceCount\")]",
     "GetDeviceCount: attributes other than id and helpstring"},
    {"method not returning HRESULT", "HRESULT FWUPGCleanUp();", "void FWUPGCleanUp();",
     "IWbuTalk holds what is no HRESULT method"},
    {"interface uuid changed", "uuid(678CEB8F-7FA6-4D31-BEB2-C616C96B80F5)",
     "uuid(678CEB8F-7FA6-4D31-BEB2-C616C96B80F6)", "interface uuid {678CEB8F-7FA6-4D31-BEB2-C616C96B80F6}"},
    {"library uuid changed", "uuid(1941BFE4-73E6-49BF-AABD-CE3AE5B932F2)",
     "uuid(1941BFE4-73E6-49BF-AABD-CE3AE5B932F3)", "library uuid {1941BFE4-73E6-49BF-AABD-CE3AE5B932F3}"},
    {"class uuid changed", "uuid(FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB)",
     "uuid(FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEA)", "class uuid {FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEA}"},
    {"no longer dual", "  dual,\n", "", "interface without dual"},
    {"library version changed", "version(1.0)", "version(1.1)", "library without version(1.0)"},
    {"class made not creatable", "helpstring(\"WbuTalk Class\")",
     "helpstring(\"WbuTalk Class\"), noncreatable",
     "class attributes other than uuid and helpstring(\"WbuTalk Class\")"},
    {"default interface dropped", "[default] interface IWbuTalk;", "interface IWbuTalk;",
     "class body other than [default] interface IWbuTalk"},
};

// Takes the texts and the readability check from InterfaceDescription and runs once per entry of
// kDrifts.
class InterfaceDrift : public InterfaceDescription, public ::testing::WithParamInterface<Drift> {};

TEST_P(InterfaceDrift, IsReported) {
  std::string edited = idl;
  const std::size_t at = edited.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  // replace changes only the first occurrence, so with a second one the edit might hit a different
  // declaration than the entry means.
  ASSERT_EQ(edited.find(GetParam().from, at + 1), std::string::npos) << "ambiguous edit " << GetParam().from;
  edited.replace(at, std::strlen(GetParam().from), GetParam().to);
  // One edit may cause several differences, as a method that no longer returns HRESULT also
  // changes the method count. It is enough that the expected one is among them.
  EXPECT_THAT(differences(edited, header), ::testing::Contains(::testing::StartsWith(GetParam().reported)));
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique: "method renamed" becomes method_renamed.
INSTANTIATE_TEST_SUITE_P(Edits, InterfaceDrift, ::testing::ValuesIn(kDrifts), [](const auto& drift) {
  std::string name;
  for (const char c : std::string(drift.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST_F(InterfaceDescription, ReportsAMethodMovedToAnotherSlot) {
  // Scan taken out of slot 9 and declared last: every method from slot 9 on sits one slot off.
  std::string edited = idl;
  const std::string scan = declarationOf(edited, "Scan");
  ASSERT_FALSE(scan.empty());
  edited.erase(edited.find(scan), scan.size());
  // The first "};" after the interface's name closes its body; inserting before it makes Scan the
  // last method and leaves the interface well formed.
  const std::size_t end = edited.find("};", edited.find("interface IWbuTalk"));
  ASSERT_NE(end, std::string::npos);
  edited.insert(end, scan);
  const auto found = differences(edited, header);
  // The number of methods is unchanged, so only the comparison by slot can notice the move.
  // GetDeviceCount slides from slot 10 into 9, and Scan ends up in slot 67, index 60, the last of
  // the 61.
  EXPECT_THAT(found, ::testing::Contains("slot 9: GetDeviceCount in the IDL, Scan in the dispatch table"));
  EXPECT_THAT(found,
              ::testing::Contains("slot 67: Scan in the IDL, GetFirmwareVersionEx in the dispatch table"));
}

TEST_F(InterfaceDescription, ReportsAHeaderThatNoLongerMatchesTheIdl) {
  // The other side of the comparison: a C++ parameter the IDL does not have.
  std::string edited = header;
  const std::string from = "GetRSSI_Clear(INT device_index, INT* retval)";
  const std::size_t at = edited.find(from);
  ASSERT_NE(at, std::string::npos);
  edited.replace(at, from.size(), "GetRSSI_Clear(INT device_index, BSTR* retval)");
  // ElementsAre demands exactly this one difference. Both types carry a star, so the direction
  // stays [in,out] and only the type differs.
  EXPECT_THAT(
      differences(idl, edited),
      ::testing::ElementsAre("GetRSSI_Clear: parameters ([in] int device_index, [in,out] int* retval) in the "
                             "IDL, ([in] int device_index, [in,out] BSTR* retval) from iwbutalk.h"));
}

TEST_F(InterfaceDescription, IgnoresWhatCommentsSay) {
  // Comments may quote declarations; only the declarations themselves count.
  std::string edited = idl;
  const std::size_t at = edited.find("interface IWbuTalk");
  ASSERT_NE(at, std::string::npos);
  // Placed first in the body, where the effect would be greatest: read as a declaration, Stale
  // would push the real methods one slot on, and Old would be left over as text that is no method.
  edited.insert(edited.find('{', at) + 1,
                "\n  // [id(99)] HRESULT Stale([in] int gone);\n  /* HRESULT Old(); */\n");
  EXPECT_THAT(differences(edited, header), ::testing::IsEmpty());
}

}  // namespace
}  // namespace wbu::testing
