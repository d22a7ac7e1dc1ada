#include "cli/error.h"

#include <algorithm>
#include <array>

namespace wbu::cli {
namespace {

struct CodeText {
  ExitCode code;
  std::string_view name;
  std::string_view meaning;
};

constexpr std::array<CodeText, 15> kCodes{{
    {ExitCode::Success, "success", "succeeded"},
    {ExitCode::Internal, "internal", "unexpected failure"},
    {ExitCode::Usage, "usage", "usage error"},
    {ExitCode::Component, "component", "the component cannot be created"},
    {ExitCode::Session, "session", "the session cannot be opened or the scan failed"},
    {ExitCode::NotFound, "not-found", "bridge not found"},
    {ExitCode::Device, "device", "did not answer"},
    {ExitCode::Refused, "refused", "refused a value or request"},
    {ExitCode::Password, "password", "refused the password"},
    {ExitCode::Cancelled, "cancelled", "cancelled"},
    {ExitCode::Image, "image", "image or manifest unusable"},
    {ExitCode::NotApplicable, "not-applicable", "the image holds nothing for it"},
    {ExitCode::SomeFailed, "some-failed", "some bridges failed"},
    {ExitCode::Findings, "findings", "the doctor found a problem"},
    {ExitCode::File, "file", "its file cannot be named or written"},
}};

const CodeText& textOf(ExitCode code) {
  const auto found = std::ranges::find(kCodes, code, &CodeText::code);
  return found == kCodes.end() ? kCodes[1] : *found;
}

}  // namespace

std::string_view exitCodeName(ExitCode code) { return textOf(code).name; }

std::string_view exitCodeMeaning(ExitCode code) { return textOf(code).meaning; }

}  // namespace wbu::cli
