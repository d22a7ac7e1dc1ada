// The fixed-pitch font of keys and logs is the one the font database says is fixed-pitch, not the
// one a name promises: a monospaced family that is not marked as one gives way to one that is.
#include "windows/fixed_pitch_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

namespace wbu::manager {
namespace {

TEST(FixedPitchFontTest, AFontNotReportedAsFixedPitchGivesWayToOneThatIs) {
  // The system's proportional font stands for a monospaced family the database does not mark.
  const QFont proportional = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (QFontInfo(proportional).fixedPitch()) GTEST_SKIP() << "the system's general font is fixed-pitch here";
  const QFont chosen = fixedPitchFont(proportional, 9.75);
  EXPECT_TRUE(QFontInfo(chosen).fixedPitch()) << QFontInfo(chosen).family().toStdString();
  EXPECT_EQ(chosen.pointSizeF(), 9.75);
}

TEST(FixedPitchFontTest, AFixedPitchFontIsKeptAtTheSizeAskedFor) {
  const QFont fixed = fixedPitchFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 9.75);
  if (!QFontInfo(fixed).fixedPitch()) GTEST_SKIP() << "no font family here is fixed-pitch";
  const QFont kept = fixedPitchFont(QFont(QFontInfo(fixed).family()), 12);
  EXPECT_EQ(QFontInfo(kept).family(), QFontInfo(fixed).family());
  EXPECT_EQ(kept.pointSizeF(), 12);
  EXPECT_TRUE(QFontInfo(fixedPitchFont(9)).fixedPitch()) << "the system's choice, or the database's";
}

}  // namespace
}  // namespace wbu::manager
