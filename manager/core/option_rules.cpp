/*
 * Translates between the bridge's values and the controls of the options page. Rates and medium
 * reservation go both ways, through one function that fills the controls and one that gives back
 * the text; the channel list is only built. Numbers are read with wholeValue, so malformed text
 * yields a number, often 0, and no error.
 */
#include "core/option_rules.h"

#include <algorithm>

#include "core/numeric_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kBackspaceKey = 8;
constexpr int32_t kHighestChannel = 14;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

TxRateBoxes ticksFromTransmitRate(std::string_view transmitRate) {
  TxRateBoxes ticks{};
  std::string_view rest = transmitRate;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    // The empty token between two spaces reads as 0, which matches no rate code.
    const int32_t rate = wholeValue(rest.substr(0, space));
    for (std::size_t box = 0; box < kTxRateCodes.size(); ++box) {
      if (wholeValue(kTxRateCodes[box]) == rate) ticks[box] = true;
    }
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return ticks;
}

std::string transmitRateText(const TxRateBoxes& ticks) {
  std::string text;
  // The codes are stored highest first, so walking backwards gives ascending text: boxes 0 and 3
  // give "1 11". Testing before decrementing lets the unsigned index stop at 0 without wrapping.
  for (std::size_t box = ticks.size(); box-- > 0;) {
    if (!ticks[box]) continue;
    if (!text.empty()) text += ' ';
    text += kTxRateCodes[box];
  }
  return text;
}

ReservationControls reservationFromRecord(std::string_view mediumReservation) {
  // Blanks around the word are ignored for this comparison only; a threshold is cut from the
  // untrimmed text.
  if (trimmed(mediumReservation) == "none") return {false, {}};
  return {true, std::string(mediumReservation.substr(0, kRtsThresholdLength))};
}

std::string mediumReservationValue(const ReservationControls& controls) {
  return controls.on ? std::to_string(wholeValue(controls.threshold)) : "none";
}

bool rtsKeyAccepted(int32_t key) { return key == kBackspaceKey || (key >= '0' && key <= '9'); }

std::string normalisedThreshold(std::string_view text) {
  return std::to_string(std::clamp(wholeValue(text), 0, kHighestRtsThreshold));
}

ChannelList channelListFromMap(int32_t channelMap, std::string_view channel) {
  ChannelList list;
  // Refusing negative maps here keeps the remainder test below valid as a test of the lowest bit.
  if (channelMap <= 0) return list;
  const int32_t current = wholeValue(channel);
  int32_t map = channelMap;
  for (int32_t number = 1; number <= kHighestChannel; ++number, map /= 2) {
    if (map % 2 == 1) list.entries.push_back(std::to_string(number));
    // Must follow the push, so that a supported channel selects its own entry. Map 37 offers 1, 3
    // and 6: channel 5 selects "3", the last entry so far, and channel 6 selects "6".
    if (current == number && !list.entries.empty()) list.selected = list.entries.size() - 1;
  }
  return list;
}

}  // namespace wbu::manager
