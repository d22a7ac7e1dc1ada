// The build typesets the user guide beside the program, where Help looks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "test_support.h"

namespace wbu::testing {
namespace {

TEST(UserGuide, IsTypesetBesideTheProgramWithItsPictures) {
  const auto guide = std::filesystem::path(TARNWELL_PROGRAM).parent_path() / "Wireless_Bridge_User_Guide.pdf";
  ASSERT_TRUE(std::filesystem::is_regular_file(guide));
  const std::string pdf = com::test::readFile(guide);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  const std::regex page(R"(/Type\s*/Page[^s])");
  EXPECT_GE(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 2);
  // Every picture the guide's text shows is in the document, once.
  const std::string source = com::test::readFile(USER_GUIDE_SOURCE);
  const std::regex shown(R"(!\[[^\]]*\]\(user-guide/[^)]+\.png\))");
  const auto pictures = std::distance(std::sregex_iterator(source.begin(), source.end(), shown), std::sregex_iterator());
  EXPECT_GE(pictures, 9);
  const std::regex picture(R"(/Subtype\s*/Image)");
  EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), picture), std::sregex_iterator()), pictures);
}

}  // namespace
}  // namespace wbu::testing
