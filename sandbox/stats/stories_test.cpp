// Story images over HTTP: real 1080x1920 PNG files of a rating, a recap, a collection and a
// comparison in each theme, and the refusals.
#include <gtest/gtest.h>
#include <png.h>

#include <array>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

// A decoded picture, three bytes a pixel with the top row first. After a failed decode both sizes
// are 0 and rgb is empty, so at() may only be called once the size is known to be right: it checks
// no bounds.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;

  // With a width of 1080 the pixel (10, 10) starts at byte (10 * 1080 + 10) * 3 = 32430.
  std::array<int, 3> at(uint32_t x, uint32_t y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The cast matters where char is signed: 1920 is stored as 00 00 07 80, and a sign-extended 0x80
// would overwrite the bits above it.
uint32_t bigEndian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The PNG's header checked by hand, then the whole file decoded by libpng.
Picture decodedPng(const std::string& bytes) {
  Picture picture;
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk, whose type is at 12, width
  // at 16 and height at 20.
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    ADD_FAILURE() << "not a PNG file: " << bytes.substr(0, 40);
    return picture;
  }
  EXPECT_EQ(bigEndian(bytes, 16), 1080u);
  EXPECT_EQ(bigEndian(bytes, 20), 1920u);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "libpng cannot read it: " << image.message;
    return picture;
  }
  // Set between the two libpng calls: it makes libpng convert to 8-bit RGB, and PNG_IMAGE_SIZE
  // counts by it, 1080 * 1920 * 3 = 6220800 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which the index in at() relies on.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) << image.message;
  return picture;
}

class Stories : public ::testing::Test {
 public:
  DemoPeople people;
};

TEST_F(Stories, EachKindIsARealPortraitPngInTheThemeAsked) {
  std::string rating = people.ratingOf("sandbox", "Films", "Aftersun");
  std::string collection = idNamed(people.get("sandbox", "/v1/collections").body["data"], "Favourites");
  struct Theme {
    const char* query;
    std::array<int, 3> band;  // the colour of the band at the top
  } themes[] = {{"", {41, 37, 36}},
                {"?theme=ink", {41, 37, 36}},
                {"?theme=terra", {154, 52, 18}},
                {"?theme=cream", {253, 230, 138}}};
  // The literals are wrapped in std::string because the braced list needs one type for all its
  // elements.
  for (const std::string& subject : {"ratings/" + rating, std::string("recap/2025"),
                                     "collections/" + collection, std::string("compare/robin")}) {
    for (const auto& theme : themes) {
      Answer answer = people.get("sandbox", "/v1/stories/" + subject + theme.query);
      ASSERT_EQ(answer.status, 200) << subject << theme.query << ": " << answer.text.substr(0, 200);
      EXPECT_EQ(answer.header("Content-Type"), "image/png");
      Picture picture = decodedPng(answer.text);
      // Fatal, so that at() below is not reached with an empty picture.
      ASSERT_EQ(picture.width, 1080u);
      ASSERT_EQ(picture.height, 1920u);
      // The top band is 160 pixels high in each kind of story, so (10, 10) has the theme's panel
      // colour.
      EXPECT_EQ(picture.at(10, 10), theme.band) << subject << theme.query;
    }
  }
}

TEST_F(Stories, ARatingStoryLightsTheScoreAndCanCarryItsNote) {
  // The note adds a panel below the score.
  std::string path = "/v1/stories/ratings/" + people.ratingOf("sandbox", "Films", "Past Lives");
  Picture plain = decodedPng(people.get("sandbox", path).text);
  Picture noted = decodedPng(people.get("sandbox", path + "?note=1").text);
  // The ink colours, since neither request names a theme.
  const std::array<int, 3> accent{245, 158, 11}, muted{87, 83, 78};
  // Past Lives, 9 of 10: the ninth box lit, the tenth not.
  EXPECT_EQ(plain.at(66 + 8 * 96 + 40, 800), accent);
  // Boxes are 84 wide with gaps of 12, a step of 96; x = 970 falls in the tenth, which spans 930
  // to 1013.
  EXPECT_EQ(plain.at(66 + 9 * 96 + 40, 800), muted);
  EXPECT_NE(plain.rgb, noted.rgb);
  // The note's panel starts at y = 1100 and its first line at 1140, so y = 1120 shows bare panel.
  EXPECT_EQ(noted.at(540, 1120), (std::array<int, 3>{41, 37, 36}));
}

TEST_F(Stories, StoriesOfWhatOneMayNotShowAreRefused) {
  std::string robins = people.ratingOf("robin", "Films", "Arrival");
  struct Case {
    const char* who;
    std::string path;
    int status;
  } cases[] = {
      {"sandbox", "/v1/stories/ratings/" + robins, 404},  // someone else's rating, though seen
      {"sandbox", "/v1/stories/ratings/nothing", 404},
      {"sandbox", "/v1/stories/recap/20x5", 404},
      {"sandbox", "/v1/stories/collections/nothing", 404},
      {"kit",
       "/v1/stories/collections/" +
           idNamed(people.get("sandbox", "/v1/collections").body["data"], "Favourites"),
       404},
      {"sandbox", "/v1/stories/compare/nobody", 404},
      {"sandbox", "/v1/stories/compare/sandbox", 422},
      {"sandbox", "/v1/stories/posters/robin", 404},
      {"sandbox", "/v1/stories/compare/robin?theme=Ink", 422},
  };
  // "Ink" gets 422 because theme names are compared exactly, and the theme is settled before the
  // comparison is drawn.
  for (const auto& c : cases) {
    Answer answer = people.get(c.who, c.path);
    EXPECT_EQ(answer.status, c.status) << c.path << ": " << answer.text;
    EXPECT_TRUE(answer.body.contains("message")) << c.path;
  }
}

}  // namespace
}  // namespace plovrin::sandbox
