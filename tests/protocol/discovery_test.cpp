/*
 * Checks that discovery answers are built and read back consistently, and that other datagrams are
 * turned away. The tests build a datagram from a sample device, a product and an answer form, then
 * read it with parseDiscoveryAnswer, which gives a record or nothing, or with readDiscoveryAnswer,
 * which also gives a verdict and what could be read. Faulty datagrams are mostly made from a valid
 * one by rewriting the data length at offset 44 or by cutting the end. Both readers must agree: a
 * record is parsed exactly when the verdict is Accepted.
 */
#include "protocol/discovery.h"

#include <gtest/gtest.h>

#include "protocol/byte_reader.h"
#include "protocol/packet.h"

namespace wbu::protocol {
namespace {

DeviceRecord sampleDevice() {
  DeviceRecord device;
  device.id = 0x0401E240;
  device.serialNumber = "HNM0123456";
  device.mac = {0x00, 0xA0, 0xF8, 0x01, 0x02, 0xFF};
  device.ip = {10, 0, 0, 3};
  device.stationName = "roof-east";
  device.essid = "campus";
  // Counting up from 0x100 makes the words distinct, so a shifted field shows by its value: the
  // word at index 6 is 0x106, which the offset test looks for at 64.
  for (std::size_t i = 0; i < kIdentityWords; ++i)
    device.identityWords[i] = static_cast<std::uint16_t>(0x100 + i);
  return device;
}

TEST(Discovery, EveryFormRoundTripsItsFields) {
  for (const AnswerForm form :
       {AnswerForm::Short, AnswerForm::WithProduct, AnswerForm::WithProductAndEssid}) {
    const auto datagram = buildDiscoveryAnswer({sampleDevice(), kExpectedProduct, form}, 0x40A8010A, 5);
    // A form's numeric value is the data length it claims, and 52 bytes come on top of it: 90, 108
    // and 140 give datagrams of 142, 160 and 192 bytes.
    EXPECT_EQ(datagram.size(), 52u + static_cast<std::size_t>(form));
    const auto record = parseDiscoveryAnswer(datagram);
    ASSERT_TRUE(record) << static_cast<int>(form);
    EXPECT_EQ(record->id, 0x0401E240u);
    EXPECT_EQ(record->serialNumber, "HNM0123456");
    EXPECT_EQ(record->mac, sampleDevice().mac);
    EXPECT_EQ(record->ip, sampleDevice().ip);
    EXPECT_EQ(record->stationName, "roof-east");
    EXPECT_EQ(record->identityWords, sampleDevice().identityWords);
    // The ESSID starts at offset 160, where the form with only a product ends, so the two shorter
    // forms must read back an empty one although the device has "campus".
    EXPECT_EQ(record->essid, form == AnswerForm::WithProductAndEssid ? "campus" : "");
  }
}

TEST(Discovery, FieldsSitAtTheirOffsets) {
  // With product and form left out, the answer takes the longest form, as the 140 at offset 44
  // shows, so the product and the ESSID are there to check.
  const auto datagram = buildDiscoveryAnswer({sampleDevice()}, 0x40A8010A, 5);
  const ByteReader in(datagram);
  EXPECT_EQ(in.be32(8), 0x0401E240u);
  EXPECT_EQ(in.be16(44), 140);
  EXPECT_EQ(in.be16(64), 0x106);  // firmware major: the seventh identity word
  // The fields follow without gaps: 12 bytes of serial number end at 100, six of MAC at 106, four
  // of IP at 110 and 32 of station name at 142.
  EXPECT_EQ(in.text(88, 12), "HNM0123456");
  EXPECT_EQ(in.u8(100), 0x00);
  EXPECT_EQ(in.u8(106), 10);
  EXPECT_EQ(in.text(110, 32), "roof-east");
  // This word belongs to the product, which lies between 142, the end of the short form, and 160,
  // the start of the ESSID.
  EXPECT_EQ(in.be16(144), 257);
  EXPECT_EQ(in.text(160, 32), "campus");
}

TEST(Discovery, FullWidthTextsHaveNoTerminator) {
  DeviceRecord device = sampleDevice();
  // The 40 characters come back as the 32 that the field holds, while the station name fills its
  // field exactly. With no zero byte to end them, reading must stop at the field's width, or the
  // station name would run on into the product at 142.
  device.essid = std::string(40, 'E');
  device.stationName = std::string(32, 'S');
  const auto record = parseDiscoveryAnswer(buildDiscoveryAnswer({device}, 1, 1));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->essid, std::string(32, 'E'));
  EXPECT_EQ(record->stationName, std::string(32, 'S'));
}

TEST(Discovery, OtherProductsAreNotAnswers) {
  struct Case {
    const char* what;
    ComponentRecord product;
    bool listed;
  };
  // The three refused products each differ from the expected one in a single field, so a refusal
  // can be put down to that field.
  ComponentRecord otherVendor = kExpectedProduct;
  otherVendor.variant = 0x9002;
  ComponentRecord otherProduct = kExpectedProduct;
  otherProduct.component = 0x8001;
  ComponentRecord otherKind = kExpectedProduct;
  otherKind.kind = 258;
  ComponentRecord otherOptions = kExpectedProduct;  // option set and the rest are not compared
  otherOptions.major = 1;
  otherOptions.aux = 7;
  const Case cases[] = {{"vendor", otherVendor, false},
                        {"product", otherProduct, false},
                        {"kind", otherKind, false},
                        {"options", otherOptions, true}};
  for (const Case& c : cases) {
    for (const AnswerForm form : {AnswerForm::WithProduct, AnswerForm::WithProductAndEssid}) {
      EXPECT_EQ(
          parseDiscoveryAnswer(buildDiscoveryAnswer({sampleDevice(), c.product, form}, 1, 1)).has_value(),
          c.listed)
          << c.what;
    }
    // A short answer carries no product and is never tested.
    EXPECT_TRUE(
        parseDiscoveryAnswer(buildDiscoveryAnswer({sampleDevice(), c.product, AnswerForm::Short}, 1, 1)));
  }
}

TEST(Discovery, MalformedDatagramsAreNotAnswers) {
  const auto valid = buildDiscoveryAnswer({sampleDevice()}, 1, 1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> datagram;
  };
  // Changes the claimed length in a copy and leaves its size at 192 bytes, so a length of 100,
  // which needs only 152, fails for its form and not for missing data.
  auto withLength = [&](std::uint16_t length) {
    auto d = valid;
    putBe16(d, 44, length);
    return d;
  };
  // The size must not exceed the 192 bytes of the valid answer, as the range is taken from its
  // iterators.
  auto truncated = [&](std::size_t size) {
    return std::vector<std::uint8_t>(valid.begin(), valid.begin() + size);
  };
  const auto request = buildDiscoveryRequest(1, 1);
  const std::vector<std::uint8_t> ownRequest(request.begin(), request.end());
  // The cut cases sit one byte below what each form needs: 191 of 192, 159 of 160 and 141 of 142.
  // The 44-byte one ends just before the length field.
  const Case cases[] = {
      {"empty", {}},
      {"header only", truncated(44)},
      {"own request looped back", ownRequest},
      {"unknown form", withLength(100)},
      {"140 claimed, 191 bytes", truncated(191)},
      {"108 claimed, 159 bytes",
       [&] {
         auto d = withLength(108);
         d.resize(159);
         return d;
       }()},
      {"90 claimed, 141 bytes",
       [&] {
         auto d = withLength(90);
         d.resize(141);
         return d;
       }()},
      {"huge length", withLength(0xFFFF)},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseDiscoveryAnswer(c.datagram)) << c.what;
}

// The scan's reasons come from the reading itself: the first fault decides, and what could be
// read stays for showing (a foreign product's whole record, a claimed length).
TEST(Discovery, ReadingGivesTheVerdictOfTheFirstFault) {
  ComponentRecord otherVendor = kExpectedProduct;
  otherVendor.variant = 0x9002;
  ComponentRecord otherKind = kExpectedProduct;
  otherKind.kind = 258;
  const auto valid = buildDiscoveryAnswer({sampleDevice()}, 1, 1);
  // Takes the datagram by value, so that it can also be applied to a cut one; at least 46 bytes
  // are needed, as the length fills 44 and 45.
  const auto withLength = [](std::vector<std::uint8_t> d, std::uint16_t length) {
    putBe16(d, 44, length);
    return d;
  };
  const auto cut = [&](std::size_t size) {
    return std::vector<std::uint8_t>(valid.begin(), valid.begin() + size);
  };
  const auto request = buildDiscoveryRequest(1, 1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> datagram;
    DiscoveryVerdict verdict;
    std::optional<std::uint16_t> dataLength;
    bool record;
    // Left empty, this means that the product is not checked, not that none was read.
    std::optional<std::uint16_t> productVariant;
  };
  // The order of the checks shows in the last case: 60 bytes that claim 0xFFFF are both cut and of
  // unknown form, and the form decides. With a known form, 191 bytes give CutShort and keep the
  // claimed 140. At 45 bytes only half of the length field is there, so no length is reported.
  const Case cases[] = {
      {"genuine, with ESSID", valid, DiscoveryVerdict::Accepted, 140, true, 0x9000},
      {"genuine short form",
       buildDiscoveryAnswer({sampleDevice(), kExpectedProduct, AnswerForm::Short}, 1, 1),
       DiscoveryVerdict::Accepted, 90, true, std::nullopt},
      {"other vendor", buildDiscoveryAnswer({sampleDevice(), otherVendor, AnswerForm::WithProduct}, 1, 1),
       DiscoveryVerdict::OtherProduct, 108, true, 0x9002},
      {"other kind", buildDiscoveryAnswer({sampleDevice(), otherKind}, 1, 1), DiscoveryVerdict::OtherProduct,
       140, true, std::nullopt},
      {"empty", {}, DiscoveryVerdict::CutShort, std::nullopt, false, std::nullopt},
      {"ends inside the data length", cut(45), DiscoveryVerdict::CutShort, std::nullopt, false, std::nullopt},
      {"140 claimed, 191 bytes", cut(191), DiscoveryVerdict::CutShort, 140, false, std::nullopt},
      {"a request", {request.begin(), request.end()}, DiscoveryVerdict::Request, 0, false, std::nullopt},
      {"unknown form", withLength(valid, 100), DiscoveryVerdict::UnknownForm, 100, false, std::nullopt},
      {"unknown form, cut too", withLength(cut(60), 0xFFFF), DiscoveryVerdict::UnknownForm, 0xFFFF, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnswerReading reading = readDiscoveryAnswer(c.datagram);
    EXPECT_EQ(reading.verdict, c.verdict);
    EXPECT_EQ(reading.dataLength, c.dataLength);
    // Stops the case on a mismatch, because the lines below dereference the record whenever one is
    // expected.
    ASSERT_EQ(reading.record.has_value(), c.record);
    if (c.record) {
      EXPECT_EQ(reading.record->serialNumber, "HNM0123456");
      EXPECT_EQ(reading.record->stationName, "roof-east");
    }
    if (c.productVariant) {
      ASSERT_TRUE(reading.product);
      EXPECT_EQ(reading.product->variant, *c.productVariant);
    }
    // Holds the plain parser to the same decision: a foreign product has a record in the reading,
    // yet parses to nothing.
    EXPECT_EQ(parseDiscoveryAnswer(c.datagram).has_value(), c.verdict == DiscoveryVerdict::Accepted);
  }
}

TEST(Discovery, EveryVerdictHasAName) {
  EXPECT_EQ(discoveryVerdictName(DiscoveryVerdict::Accepted), "accepted");
  EXPECT_EQ(discoveryVerdictName(DiscoveryVerdict::OtherProduct), "another product");
  // A value outside the named verdicts must still give a text, so the cast checks the fallback.
  EXPECT_EQ(discoveryVerdictName(static_cast<DiscoveryVerdict>(99)), "unknown verdict");
}

}  // namespace
}  // namespace wbu::protocol
