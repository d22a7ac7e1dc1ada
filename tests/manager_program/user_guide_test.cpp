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
  const std::regex picture(R"(/Subtype\s*/Image)");
  EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), picture), std::sregex_iterator()), 3)
      << "the three screenshots";
}

}  // namespace
}  // namespace wbu::testing
