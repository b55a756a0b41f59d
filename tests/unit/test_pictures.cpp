// The committed pictures and their decoders: file layouts, exact transparency, the glyph state
// effects, and refusal of malformed data.
#include "components/core/exception.h"
#include "components/pictures/bitmap.h"
#include "components/pictures/cursor_image.h"
#include "components/pictures/glyph.h"
#include "components/pictures/icon_group.h"
#include "components/pictures/image_list_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace components;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the picture decoders against the committed resource files and against copies broken on
// purpose. ReadResource loads raw bytes, the little-endian helpers read header fields straight
// from them, and a decoder turns the same bytes into a TRgbaImage whose pixels are then compared
// or counted. The malformed-data tests patch a good file or cut it short and expect
// EInvalidGraphic. A file that cannot be opened is only a non-fatal failure that yields empty
// bytes, so a size assertion guards the raw indexing that follows it.
Bytes ReadResource(const std::string& relative)
{
    std::ifstream file(std::string(CORVANEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(file.good()) << relative << " cannot be opened";
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t Le32(const Bytes& data, std::size_t offset)
{
    return ReadLe32(data, offset, "test field");
}

std::uint16_t Le16(const Bytes& data, std::size_t offset)
{
    return ReadLe16(data, offset, "test field");
}

struct TPixel
{
    std::uint8_t r, g, b, a;
    // Alpha takes part in the comparison, so two pixels of the same colour but different
    // transparency are not equal.
    bool operator==(const TPixel&) const = default;
};

// Rows run from the top with four bytes a pixel and no padding: in a picture 16 wide, pixel 1,15
// starts at byte (15 * 16 + 1) * 4 = 964. There is no range check, so callers must first know the
// picture's size.
TPixel PixelAt(const TRgbaImage& image, int x, int y)
{
    const std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
    return TPixel{p[0], p[1], p[2], p[3]};
}

// Counts alpha 0 only; a pixel with alpha 1, such as those around the icon's face, is not
// transparent here.
int CountTransparent(const TRgbaImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            count += PixelAt(image, x, y).a == 0 ? 1 : 0;
        }
    }
    return count;
}

// Puts the file's length before it as four little-endian bytes, the form DecodeImagePayload reads:
// 822 bytes become 36 03 00 00 in hexadecimal, then the file.
Bytes AsPayload(const Bytes& file)
{
    Bytes payload(4);
    const auto length = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) {
        payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    payload.insert(payload.end(), file.begin(), file.end());
    return payload;
}

// Always overwrites four bytes, even when the field at the offset has two, so a value for a short
// field must also carry what its neighbour should hold. The caller keeps offset + 4 within the
// data.
void PutLe32(Bytes& data, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        data[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// ---- The BMP glyphs and menu bitmaps -------------------------------------------------------

struct TBmpCase
{
    const char* path;
    int width;
    int bitsPerPixel;
    // The 54 header bytes plus 16 padded rows: for btnEdit a row is 33 * 3 = 99 bytes, padded to
    // 100, which gives 54 + 1600 = 1654.
    std::size_t fileSize;
    TPixel key;
    int transparent;
};

// The keys have alpha 0 so that they compare equal to pixels already marked transparent.
constexpr TPixel kBlackKey{0, 0, 0, 0};
constexpr TPixel kMagentaKey{255, 0, 255, 0};

const TBmpCase kBmpCases[] = {
    {"resources/glyphs/btnStart.bmp", 16, 24, 822, kBlackKey, 121},
    {"resources/glyphs/btnAdd.bmp", 16, 24, 822, kBlackKey, 100},
    {"resources/glyphs/btnEdit.bmp", 33, 24, 1654, kBlackKey, 82},
    {"resources/glyphs/btnDelete.bmp", 16, 32, 1078, kMagentaKey, 191},
    {"resources/glyphs/btnOptions.bmp", 16, 24, 822, kBlackKey, 37},
    {"resources/glyphs/btnExit.bmp", 16, 32, 1078, kMagentaKey, 4},
    {"resources/menu/miMoveUp.bmp", 16, 24, 822, kBlackKey, 162},
    {"resources/menu/miMoveDown.bmp", 16, 24, 822, kBlackKey, 162},
};

class PictureFiles : public testing::TestWithParam<TBmpCase>
{
};

TEST_P(PictureFiles, HeaderFieldsMatchTheLayout)
{
    const TBmpCase& c = GetParam();
    const Bytes file = ReadResource(c.path);
    ASSERT_EQ(file.size(), c.fileSize);
    // Rows are padded to a multiple of four bytes: 99 becomes 100, while 48 and 64 stay as they
    // are.
    const std::uint32_t stride =
        (static_cast<std::uint32_t>(c.width * c.bitsPerPixel / 8) + 3) / 4 * 4;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), c.fileSize);
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(file, 18)), c.width);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(file, 22)), 16);
    EXPECT_EQ(Le16(file, 26), 1);
    EXPECT_EQ(Le16(file, 28), c.bitsPerPixel);
    EXPECT_EQ(Le32(file, 30), 0u);
    EXPECT_EQ(Le32(file, 34), stride * 16);
    EXPECT_EQ(c.fileSize, 54 + stride * 16);
    // The two resolution fields do not affect decoding of the pixels checked here, so any of the
    // three values is accepted in either.
    for (const std::size_t resolution : {38u, 42u}) {
        EXPECT_TRUE(Le32(file, resolution) == 0 || Le32(file, resolution) == 1 ||
                    Le32(file, resolution) == 20000);
    }
    EXPECT_EQ(Le32(file, 46), 0u);
    EXPECT_EQ(Le32(file, 50), 0u);
    if (c.bitsPerPixel == 32) {
        // The fourth byte of each pixel, the first at 57, is zero throughout. The file thus has no
        // alpha of its own and its transparency can come only from the key colour.
        for (std::size_t i = 54 + 3; i < file.size(); i += 4) {
            ASSERT_EQ(file[i], 0) << "alpha byte at " << i;
        }
    }
}

TEST_P(PictureFiles, KeyColourIsTheBottomLeftPixelAndTransparencyIsExact)
{
    const TBmpCase& c = GetParam();
    const Bytes file = ReadResource(c.path);
    ASSERT_GT(file.size(), 57u);
    // Rows are stored from the bottom up and each pixel as blue, green, red, so bytes 54 to 56 are
    // the bottom-left pixel, read here in reverse.
    EXPECT_EQ((TPixel{file[56], file[55], file[54], 0}), c.key);

    const TRgbaImage picture = DecodeImagePayload(AsPayload(file));
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, 16);
    EXPECT_EQ(CountTransparent(picture), c.transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const TPixel p = PixelAt(picture, x, y);
            // The rule is tested both ways: a key-coloured pixel must be transparent wherever it
            // lies, and any other colour must be fully opaque.
            const bool isKey = p.r == c.key.r && p.g == c.key.g && p.b == c.key.b;
            ASSERT_EQ(p.a, isKey ? 0 : 255) << c.path << " at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Committed, PictureFiles, testing::ValuesIn(kBmpCases));

// Goes to the BMP decoder directly, without the length prefix that DecodeImagePayload expects.
TRgbaImage DecodeResource(const char* path)
{
    return DecodeBmp(ReadResource(path));
}

TEST(PictureFilesDetail, MoveDownIsTheVerticalMirrorOfMoveUp)
{
    const TRgbaImage up = DecodeResource("resources/menu/miMoveUp.bmp");
    const TRgbaImage down = DecodeResource("resources/menu/miMoveDown.bmp");
    ASSERT_EQ(up.width, down.width);
    ASSERT_EQ(up.height, down.height);
    for (int y = 0; y < up.height; ++y) {
        for (int x = 0; x < up.width; ++x) {
            ASSERT_EQ(PixelAt(down, x, y), PixelAt(up, x, up.height - 1 - y)) << x << "," << y;
        }
    }
}

TEST(PictureFilesDetail, MoveUpHasTenNearBlackOpaquePixels)
{
    const TRgbaImage up = DecodeResource("resources/menu/miMoveUp.bmp");
    int nearBlack = 0;
    for (int y = 0; y < up.height; ++y) {
        for (int x = 0; x < up.width; ++x) {
            const TPixel p = PixelAt(up, x, y);
            // The key of this picture is pure black, so dark pixels that stay opaque show that the
            // key is matched exactly and not by nearness.
            nearBlack += p.a == 255 && std::max({p.r, p.g, p.b}) <= 16 ? 1 : 0;
        }
    }
    EXPECT_EQ(nearBlack, 10);
}

TEST(PictureFilesDetail, EditSplitsIntoTwoCellsAndLeavesTheLastColumnOut)
{
    const TRgbaImage edit = DecodeResource("resources/glyphs/btnEdit.bmp");
    // 33 / 2 gives cells 16 wide, covering columns 0 to 31 and leaving column 32 in neither.
    const std::vector<TRgbaImage> cells = SplitGlyphCells(edit, 2);
    ASSERT_EQ(cells.size(), 2u);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        ASSERT_EQ(cells[k].width, 16);
        ASSERT_EQ(cells[k].height, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(PixelAt(cells[k], x, y), PixelAt(edit, 16 * static_cast<int>(k) + x, y));
            }
        }
    }
    // The first cell holds all 82 transparent pixels that the whole picture has in kBmpCases, so
    // the second cell and the column left out have none.
    EXPECT_EQ(CountTransparent(cells[0]), 82);
    EXPECT_EQ(CountTransparent(cells[1]), 0);
}

TEST(PictureFilesDetail, OptionsIsGreyWithTwentyFourNearBlackHaloPixels)
{
    const TRgbaImage options = DecodeResource("resources/glyphs/btnOptions.bmp");
    int halo = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const TPixel p = PixelAt(options, x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
            // Red alone is enough to measure darkness, since the three channels were just found
            // equal.
            halo += p.a == 255 && p.r <= 8 ? 1 : 0;
        }
    }
    EXPECT_EQ(halo, 24);
}

TEST(PictureFilesDetail, ExitIsTransparentAtItsFourCornersOnly)
{
    const TRgbaImage exit = DecodeResource("resources/glyphs/btnExit.bmp");
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // These four pixels are also the whole transparent count listed for btnExit in
            // kBmpCases.
            const bool corner = (x == 0 || x == 15) && (y == 0 || y == 15);
            ASSERT_EQ(PixelAt(exit, x, y).a, corner ? 0 : 255) << x << "," << y;
        }
    }
}

// ---- The image list ------------------------------------------------------------------------

TEST(ImageListStream, CommittedStreamHoldsFourPicturesWithExactTransparency)
{
    const Bytes stream = ReadResource("resources/imlVMs.li");
    ASSERT_EQ(stream.size(), 4110u);
    EXPECT_EQ(Le32(stream, 2), 4u);
    EXPECT_EQ(Le32(stream, 6), 16u);
    EXPECT_EQ(Le32(stream, 10), 16u);
    // Pixels start after a header of 14 bytes, in the order blue, green, red, alpha. Four pictures
    // of 16 * 16 * 4 bytes make 4096, and with the header 4110.
    for (std::size_t i = 14; i < stream.size(); i += 4) {
        const std::uint8_t alpha = stream[i + 3];
        ASSERT_TRUE(alpha == 0 || alpha == 255) << "pixel at byte " << i;
        // The alpha in the stream is what makes a pixel transparent; such pixels are also stored
        // as magenta, which the comparison checks together with the alpha.
        if (alpha == 0) {
            ASSERT_EQ((TPixel{stream[i + 2], stream[i + 1], stream[i], alpha}), kMagentaKey)
                << "pixel at byte " << i;
        }
    }
    const std::vector<TRgbaImage> images = DecodeImageListStream(stream);
    ASSERT_EQ(images.size(), 4u);
    const int transparent[] = {97, 141, 2, 143};
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].width, 16);
        EXPECT_EQ(images[i].height, 16);
        EXPECT_EQ(CountTransparent(images[i]), transparent[i]) << "image " << i;
    }
}

TEST(ImageListStream, ScreenAndDriveAreTransparentWhereTheirOutlinesSayNotElsewhere)
{
    const std::vector<TRgbaImage> images =
        DecodeImageListStream(ReadResource("resources/imlVMs.li"));
    ASSERT_EQ(images.size(), 4u);
    const TRgbaImage& screen = images[2];
    EXPECT_EQ(PixelAt(screen, 0, 15).a, 0);
    EXPECT_EQ(PixelAt(screen, 15, 15).a, 0);
    EXPECT_EQ(PixelAt(screen, 0, 0), (TPixel{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(screen, 15, 0), (TPixel{255, 255, 255, 255}));

    const TRgbaImage& drive = images[3];
    for (int y = 0; y < 16; ++y) {
        int transparentInRow = 0;
        for (int x = 0; x < 16; ++x) {
            transparentInRow += PixelAt(drive, x, y).a == 0 ? 1 : 0;
        }
        // Rows 0 to 3 and 12 to 15 account for 8 * 16 = 128 of the 143 transparent pixels, so the
        // other 15 must lie in rows 4 and 11, which are examined below.
        if (y < 4 || y > 11) {
            EXPECT_EQ(transparentInRow, 16) << "row " << y;
        } else if (y > 4 && y < 11) {
            EXPECT_EQ(transparentInRow, 0) << "row " << y;
        }
    }
    // What rows 4 and 11 lack is at their ends: a run from the left, a run from the right.
    for (const int y : {4, 11}) {
        // Three runs are followed in turn: transparent, opaque, transparent, any of which may be
        // empty. Only a row of that shape brings x to 16; a hole in the middle or a partial alpha
        // stops it earlier.
        int x = 0;
        while (x < 16 && PixelAt(drive, x, y).a == 0) {
            ++x;
        }
        while (x < 16 && PixelAt(drive, x, y).a == 255) {
            ++x;
        }
        while (x < 16 && PixelAt(drive, x, y).a == 0) {
            ++x;
        }
        EXPECT_EQ(x, 16) << "row " << y;
    }
}

// ---- The icon ------------------------------------------------------------------------------

struct TIconCase
{
    int width;
    std::uint16_t id;
    std::uint32_t bytes;
};

// Each size is a 40-byte header, four bytes a pixel, and a mask of one bit a pixel with rows
// padded to four bytes. For 48 that is 40 + 9216 + 8 * 48 = 9640.
const TIconCase kIconCases[] = {
    {16, 1, 1128}, {32, 2, 4264}, {48, 3, 9640}, {64, 4, 16936}, {128, 5, 67624}, {256, 6, 270376},
};

std::string IconImagePath(std::uint16_t id)
{
    return "resources/icon/image-" + std::to_string(id) + ".bin";
}

TEST(IconGroup, CommittedGroupNamesTheSixImageFiles)
{
    const Bytes group = ReadResource("resources/icon/mainicon.group");
    ASSERT_EQ(group.size(), 90u);
    const std::vector<TIconEntry> entries = ParseIconGroup(group);
    ASSERT_EQ(entries.size(), std::size(kIconCases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TIconCase& c = kIconCases[i];
        // A group has a 6-byte header and 14 bytes for each entry, so six entries end at 6 + 84 =
        // 90.
        const std::size_t at = 6 + 14 * i;
        // The width is stored in a single byte, which cannot hold 256; 0 stands for it, and the
        // parsed entry must say 256 again.
        EXPECT_EQ(group[at], c.width == 256 ? 0 : c.width);
        EXPECT_EQ(group[at + 2], 0) << "colour count";
        EXPECT_EQ(group[at + 3], 0) << "reserved";
        EXPECT_EQ(Le16(group, at + 4), 1) << "planes";
        EXPECT_EQ(entries[i].width, c.width);
        EXPECT_EQ(entries[i].height, c.width);
        EXPECT_EQ(entries[i].bitsPerPixel, 32);
        EXPECT_EQ(entries[i].bytes, c.bytes);
        EXPECT_EQ(entries[i].id, c.id);
        // Rounding up to whole 32-bit groups matters for widths of 16 and 48: 16 pixels need two
        // bytes but take four, so that mask is 4 * 16 = 64 bytes.
        const std::size_t maskBytes = static_cast<std::size_t>((c.width + 31) / 32 * 4 * c.width);
        EXPECT_EQ(c.bytes, 40 + 4u * c.width * c.width + maskBytes);
        EXPECT_EQ(ReadResource(IconImagePath(c.id)).size(), c.bytes) << IconImagePath(c.id);
    }
}

class IconImages : public testing::TestWithParam<TIconCase>
{
};

TEST_P(IconImages, HeaderMaskAndMarginFollowTheLayout)
{
    const TIconCase& c = GetParam();
    const Bytes image = ReadResource(IconImagePath(c.id));
    ASSERT_EQ(image.size(), c.bytes);
    EXPECT_EQ(Le32(image, 0), 40u);
    EXPECT_EQ(static_cast<int>(Le32(image, 4)), c.width);
    // The height field counts the colour rows and the mask rows together, so it is twice the
    // height of the picture.
    EXPECT_EQ(static_cast<int>(Le32(image, 8)), 2 * c.width);
    EXPECT_EQ(Le16(image, 12), 1);
    EXPECT_EQ(Le16(image, 14), 32);
    EXPECT_EQ(Le32(image, 16), 0u);
    EXPECT_EQ(Le32(image, 20), c.bytes - 40);
    for (std::size_t field = 24; field < 40; field += 4) {
        EXPECT_EQ(Le32(image, field), 0u) << "header field at " << field;
    }
    const std::size_t maskStart = 40 + 4u * c.width * c.width;
    // With no mask bit set, the committed icons get their transparency from alpha alone; the tests
    // that set mask bits rely on this when they count transparent pixels.
    EXPECT_TRUE(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(maskStart), image.end(),
                            [](std::uint8_t b) { return b == 0; }));

    const TRgbaImage icon = DecodeIconImage(image);
    ASSERT_EQ(icon.width, c.width);
    ASSERT_EQ(icon.height, c.width);
    int graded = 0;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const TPixel p = PixelAt(icon, x, y);
            ASSERT_NE(p.a, 0) << x << "," << y;
            // The surroundings of the face are stored as white with alpha 1, not 0, so a decoder
            // that treated them as transparent or lost the lowest alpha would fail here.
            if (p.a == 1) {
                ASSERT_EQ(p, (TPixel{255, 255, 255, 1})) << x << "," << y;
            }
            // Alpha strictly between 1 and 255 occurs only where the edge of the face blends into
            // its surroundings.
            graded += p.a > 1 && p.a < 255 ? 1 : 0;
        }
    }
    EXPECT_GT(graded, 0) << "edges are anti-aliased";
    EXPECT_EQ(PixelAt(icon, 0, 0), (TPixel{255, 255, 255, 1}));
    EXPECT_EQ(PixelAt(icon, c.width - 1, 0), (TPixel{255, 255, 255, 1}));
}

INSTANTIATE_TEST_SUITE_P(Committed, IconImages, testing::ValuesIn(kIconCases));

TEST(IconGroup, TheFaceFillsPixelsTenTo245OfTheLargestImage)
{
    const TRgbaImage icon = DecodeIconImage(ReadResource(IconImagePath(6)));
    ASSERT_EQ(icon.width, 256);
    const int middle = 128;
    // The face spans 10 to 245 on both axes, equally far from both sides since 255 - 245 = 10. The
    // pixels just outside on the middle row must not be fully opaque, which pins the edge exactly.
    EXPECT_EQ(PixelAt(icon, 10, middle).a, 255);
    EXPECT_EQ(PixelAt(icon, 245, middle).a, 255);
    EXPECT_LT(PixelAt(icon, 9, middle).a, 255);
    EXPECT_LT(PixelAt(icon, 246, middle).a, 255);
    EXPECT_EQ(PixelAt(icon, middle, 10).a, 255);
    EXPECT_EQ(PixelAt(icon, middle, 245).a, 255);
}

TEST(IconGroup, BestFitPicksTheNearestWidth)
{
    const std::vector<TIconEntry> entries =
        ParseIconGroup(ReadResource("resources/icon/mainicon.group"));
    ASSERT_EQ(entries.size(), std::size(kIconCases));
    // 100 is 28 from 128 but 36 from 64, and 200 is 56 from 256 but 72 from 128. Sizes below 16 or
    // above 256 fall to the nearest end.
    const std::pair<int, int> wantedToChosen[] = {
        {16, 16}, {128, 128}, {1, 16}, {20, 16}, {100, 128}, {200, 256}, {256, 256}, {1000, 256},
    };
    for (const auto& [wanted, chosen] : wantedToChosen) {
        EXPECT_EQ(entries[BestFitIcon(entries, wanted)].width, chosen) << "wanted " << wanted;
    }
    // With no entries there is no index to return, so the call has to throw.
    EXPECT_THROW(BestFitIcon({}, 16), EInvalidGraphic);
}

TEST(IconGroup, ResourceListNamesTheGroupAndItsImages)
{
    const Bytes list = ReadResource("resources/corvanel.resources");
    const std::string text(list.begin(), list.end());
    // The line breaks on both sides make the search match a whole line, so a longer name or path
    // that merely contains this text does not count.
    EXPECT_NE(text.find("\nGROUP_ICON/MAINICON resources/icon/mainicon.group\n"),
              std::string::npos);
    for (const TIconCase& c : kIconCases) {
        const std::string entry =
            "\nICON/" + std::to_string(c.id) + " " + IconImagePath(c.id) + "\n";
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }
}

// ---- The drag pointer ----------------------------------------------------------------------

const char* const kNoDropPath = "resources/cursors/crNoDrop.bin";

TEST(CursorImage, TheNoDropPointerHasItsTipAtOneOneAndItsExactTransparency)
{
    const Bytes cursor = ReadResource(kNoDropPath);
    // Two hotspot numbers of two bytes each come first, then an icon image: a 40-byte header, 32 *
    // 32 pixels of four bytes and a 128-byte mask, 4268 bytes in all.
    ASSERT_EQ(cursor.size(), 4u + 40 + 32 * 32 * 4 + 4 * 32);
    const TCursorImage pointer = DecodeCursorImage(cursor);
    EXPECT_EQ(pointer.hotX, 1);
    EXPECT_EQ(pointer.hotY, 1);
    ASSERT_EQ(pointer.image.width, 32);
    ASSERT_EQ(pointer.image.height, 32);
    EXPECT_EQ(CountTransparent(pointer.image), 579);
    // The arrow's tip is its first drawn pixel; the sign's red crosses its centre.
    EXPECT_EQ(PixelAt(pointer.image, 0, 0).a, 0);
    EXPECT_GT(PixelAt(pointer.image, 1, 1).a, 128);
    EXPECT_EQ(PixelAt(pointer.image, 23, 23), (TPixel{214, 24, 28, 255}));
    EXPECT_EQ(PixelAt(pointer.image, 31, 31).a, 0);

    const Bytes list = ReadResource("resources/corvanel.resources");
    EXPECT_NE(std::string(list.begin(), list.end())
                  .find("\nCURSOR/crNoDrop " + std::string(kNoDropPath) + "\n"),
              std::string::npos);
}

TEST(CursorImage, TheHotspotComesBeforeTheIconImageItReads)
{
    Bytes cursor = ReadResource(kNoDropPath);
    // Bytes 0 and 2 are the low bytes of the two hotspot numbers. 31 is the last column inside the
    // picture; 32 is refused in the malformed-cursor test.
    cursor[0] = 31;
    cursor[2] = 7;
    const TCursorImage moved = DecodeCursorImage(cursor);
    EXPECT_EQ(moved.hotX, 31);
    EXPECT_EQ(moved.hotY, 7);
    // Skipping the four hotspot bytes leaves a plain icon image, and moving the hotspot must not
    // change a pixel of it.
    const TRgbaImage image = DecodeIconImage(std::span(cursor).subspan(4));
    EXPECT_EQ(moved.image.rgba, image.rgba);
}

// ---- Glyph cells and state effects ---------------------------------------------------------

TEST(GlyphEffects, BrightenAndDarkenRoundToNearestWithHalvesToEven)
{
    // Halves: 47 c / 64 has fraction .5 for c = 32 + 64 k; 13 c / 16 for c = 8 + 16 k.
    const std::pair<int, int> brightened[] = {
        {0, 68}, {255, 255}, {1, 69}, {32, 92}, {96, 138}, {160, 186}, {224, 232},
    };
    // The exact value is 47 c / 64 + 68. For 32 it is 91.5 and for 96 it is 138.5, and the results
    // 92 and 138 are the even neighbours. For 255 it is 255.27, so the result still fits in a
    // byte.
    for (const auto& [c, expected] : brightened) {
        EXPECT_EQ(Brightened(static_cast<std::uint8_t>(c)), expected) << c;
    }
    const std::pair<int, int> darkened[] = {
        {0, 0}, {255, 207}, {1, 1}, {8, 6}, {24, 20}, {40, 32}, {56, 46}, {248, 202},
    };
    // The exact value is 13 c / 16: 8 gives 6.5 and so 6, while 24 gives 19.5 and so 20.
    for (const auto& [c, expected] : darkened) {
        EXPECT_EQ(Darkened(static_cast<std::uint8_t>(c)), expected) << c;
    }
    // This covers all 256 inputs but would accept a half rounded either way, which is why the
    // tables above list the halves. 47/64 and 13/16 are exact in binary, so the comparison with
    // 0.5 has no error of its own.
    for (int c = 0; c < 256; ++c) {
        EXPECT_LE(std::abs(Brightened(static_cast<std::uint8_t>(c)) - (0.734375 * c + 68)), 0.5)
            << c;
        EXPECT_LE(std::abs(Darkened(static_cast<std::uint8_t>(c)) - 0.8125 * c), 0.5) << c;
    }
}

TRgbaImage OnePixel(TPixel p)
{
    return TRgbaImage{1, 1, {p.r, p.g, p.b, p.a}};
}

TEST(GlyphEffects, StatesWithoutACellBorrowCellZeroWithTheirEffect)
{
    const TPixel stored{200, 100, 10, 77};
    const std::vector<TRgbaImage> oneCell = {OnePixel(stored)};
    // The sum 310 is formed as an int and divided with truncation, giving 103.
    const std::uint8_t grey = (200 + 100 + 10) / 3;
    // Alpha stays 77 in each case: the effects change the colour and leave transparency alone.
    const std::pair<TButtonState, TPixel> cases[] = {
        {TButtonState::Normal, stored},
        {TButtonState::Latched, stored},
        {TButtonState::Hot, {Brightened(200), Brightened(100), Brightened(10), 77}},
        {TButtonState::Pressed, {Darkened(200), Darkened(100), Darkened(10), 77}},
        {TButtonState::Disabled, {grey, grey, grey, 77}},
    };
    for (const auto& [state, expected] : cases) {
        EXPECT_EQ(PixelAt(GlyphForState(oneCell, state), 0, 0), expected)
            << "state " << static_cast<int>(state);
    }
}

TEST(GlyphEffects, StatesWithTheirOwnCellUseItAsStored)
{
    std::vector<TRgbaImage> cells;
    for (std::uint8_t k = 0; k < 3; ++k) {
        // Only red differs between the cells, so the result shows which one was chosen: 10 for
        // Normal, 11 for Disabled, 12 for Pressed. Hot has no cell of its own even with three and
        // brightens cell 0.
        cells.push_back(OnePixel({static_cast<std::uint8_t>(10 + k), 20, 30, 255}));
    }
    EXPECT_EQ(PixelAt(GlyphForState(cells, TButtonState::Normal), 0, 0), (TPixel{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(GlyphForState(cells, TButtonState::Disabled), 0, 0),
              (TPixel{11, 20, 30, 255}));
    EXPECT_EQ(PixelAt(GlyphForState(cells, TButtonState::Pressed), 0, 0),
              (TPixel{12, 20, 30, 255}));
    EXPECT_EQ(PixelAt(GlyphForState(cells, TButtonState::Hot), 0, 0),
              (TPixel{Brightened(10), Brightened(20), Brightened(30), 255}));
    // Without cells the result is an empty picture and not a failure.
    EXPECT_EQ(GlyphForState({}, TButtonState::Hot).width, 0);
}

TEST(GlyphCells, CellWidthAndCountFollowTheWidthAndGlyphCount)
{
    struct TCase
    {
        int width, numGlyphs, cellWidth, count;
    };
    // The cell width is the width divided by the count, dropping the remainder: 35 / 2 gives 17
    // and leaves one column out. A count of zero or less acts as one, and a count above the width
    // is held to it, so 2 pixels for 5 glyphs make 2 cells of width 1.
    const TCase cases[] = {
        {33, 2, 16, 2}, {16, 1, 16, 1},  {64, 4, 16, 4}, {35, 2, 17, 2},
        {16, 0, 16, 1}, {16, -3, 16, 1}, {10, 3, 3, 3},  {2, 5, 1, 2},
    };
    for (const TCase& c : cases) {
        TRgbaImage glyph{c.width, 2, {}};
        for (int i = 0; i < c.width * 2; ++i) {
            // Red numbers the pixels; the largest case has 64 * 2 = 128 of them, so no value
            // repeats and a cell taken from the wrong column is noticed.
            glyph.rgba.insert(glyph.rgba.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
        }
        const std::vector<TRgbaImage> cells = SplitGlyphCells(glyph, c.numGlyphs);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(c.count)) << c.width << "/" << c.numGlyphs;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            ASSERT_EQ(cells[k].width, c.cellWidth);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < c.cellWidth; ++x) {
                    ASSERT_EQ(PixelAt(cells[k], x, y),
                              PixelAt(glyph, static_cast<int>(k) * c.cellWidth + x, y));
                }
            }
        }
    }
    EXPECT_TRUE(SplitGlyphCells(TRgbaImage{}, 2).empty());
}

// ---- The BMP decoder beyond the committed files --------------------------------------------

TEST(BmpDecoder, TopDownFilesDecodeLikeTheirBottomUpTwins)
{
    const Bytes bottomUp = ReadResource("resources/glyphs/btnStart.bmp");
    ASSERT_EQ(bottomUp.size(), 822u);
    Bytes topDown(bottomUp.begin(), bottomUp.begin() + 54);
    // A negative height says that the rows are stored from the top down; the picture is still 16
    // high.
    PutLe32(topDown, 22, static_cast<std::uint32_t>(-16));
    // Rows are copied whole in reverse order. Each is 16 * 3 = 48 bytes, already a multiple of
    // four, so there is no padding to carry along.
    for (int row = 15; row >= 0; --row) {
        const auto start = bottomUp.begin() + 54 + row * 48;
        topDown.insert(topDown.end(), start, start + 48);
    }
    const TRgbaImage expected = DecodeBmp(bottomUp);
    const TRgbaImage decoded = DecodeBmp(topDown);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    // The key is the first stored pixel, now the top-left one, which is black as well.
    EXPECT_EQ(decoded.rgba, expected.rgba);
}

TEST(BmpDecoder, ThirtyTwoBitFilesWithAlphaKeepItAndNearKeyColoursStayOpaque)
{
    Bytes file = ReadResource("resources/glyphs/btnDelete.bmp");
    ASSERT_EQ(file.size(), 1078u);
    for (std::size_t i = 54, n = 0; i < file.size(); i += 4, ++n) {
        // Overwrites the unused fourth byte of the 256 stored pixels with 0 to 255. Once some of
        // these are not zero the file has an alpha of its own, and that is expected in place of
        // the key's transparency.
        file[i + 3] = static_cast<std::uint8_t>(n);
    }
    const TRgbaImage withAlpha = DecodeBmp(file);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Stored pixel n is at column n % 16 of a picture written from the bottom up, so the
            // alpha 0 lands at 0,15 and 255 at 15,0.
            ASSERT_EQ(PixelAt(withAlpha, x, y).a, static_cast<std::uint8_t>((15 - y) * 16 + x));
        }
    }

    Bytes nearKey = ReadResource("resources/glyphs/btnStart.bmp");
    ASSERT_EQ(nearKey.size(), 822u);
    nearKey[54 + 3] = 1; // second stored pixel: blue 1, next to the black key
    const TRgbaImage decoded = DecodeBmp(nearKey);
    // One step of blue away from the key is enough to stay opaque, while its neighbour with the
    // exact key colour is transparent.
    EXPECT_EQ(PixelAt(decoded, 1, 15), (TPixel{0, 0, 1, 255}));
    EXPECT_EQ(PixelAt(decoded, 0, 15).a, 0);
}

// ---- Malformed data ------------------------------------------------------------------------

struct TBreakage
{
    const char* what;
    std::size_t offset;
    std::uint32_t value;
};

TEST(PictureMalformed, BrokenBmpHeadersThrowInvalidGraphic)
{
    const Bytes good = ReadResource("resources/glyphs/btnStart.bmp");
    ASSERT_EQ(good.size(), 822u);
    // Values at 26 and 28 also fill the field behind them: planes 2 keeps the depth at 24, and
    // depth 8 puts 1 into the compression field. The most negative height has no positive
    // counterpart in 32 bits. Width 17 needs rows of 52 bytes, so 54 + 832 = 886 bytes, more than
    // the 822 there are.
    const TBreakage breakages[] = {
        {"signature", 0, 0x4d42 ^ 0x0101},
        {"pixel offset past the end", 10, 900},
        {"header size too small", 14, 12},
        {"header size past the end", 14, 0x7fffffff},
        {"zero width", 18, 0},
        {"negative width", 18, 0xfffffff0},
        {"absurd width", 18, 0x7fffffff},
        {"zero height", 22, 0},
        {"absurd height", 22, 0x40000000},
        {"most negative height", 22, 0x80000000},
        {"depth 8", 28, 8 | 1u << 16},
        {"planes 2", 26, 2 | 24u << 16},
        {"compressed", 30, 1},
        {"rows past the end", 18, 17},
    };
    for (const TBreakage& b : breakages) {
        Bytes broken = good;
        PutLe32(broken, b.offset, b.value);
        EXPECT_THROW(DecodeBmp(broken), EInvalidGraphic) << b.what;
    }
    // Tries each shorter length, so a cut within the header, within a row or just before the last
    // byte must all be refused.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_THROW(DecodeBmp(std::span(good).first(length)), EInvalidGraphic) << length;
    }
}

TEST(PictureMalformed, BrokenPayloadsThrowInvalidGraphic)
{
    const Bytes bmp = ReadResource("resources/glyphs/btnAdd.bmp");
    Bytes longer = AsPayload(bmp);
    PutLe32(longer, 0, static_cast<std::uint32_t>(bmp.size() + 1));
    Bytes huge = AsPayload(bmp);
    // Adding the four prefix bytes to this length in 32 bits would wrap round to 3 and look small
    // enough, so the length check must not overflow.
    PutLe32(huge, 0, 0xffffffff);
    Bytes notBmp = AsPayload(bmp);
    // Byte 4 is the first byte of the file, just behind the length.
    notBmp[4] = 'P';
    // In the last case the prefix correctly says 60, so the length check passes and the refusal
    // has to come from the BMP decoder.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"shorter than its length", {1, 0, 0}},
        {"length beyond the data", longer},
        {"length of 4 GiB", huge},
        {"not an image", notBmp},
        {"image cut short", AsPayload(Bytes(bmp.begin(), bmp.begin() + 60))},
    };
    for (const auto& [what, payload] : cases) {
        EXPECT_THROW(DecodeImagePayload(payload), EInvalidGraphic) << what;
    }
}

TEST(PictureMalformed, BrokenImageListsThrowInvalidGraphic)
{
    const Bytes good = ReadResource("resources/imlVMs.li");
    ASSERT_EQ(good.size(), 4110u);
    // Five pictures would need 14 + 5 * 1024 = 5134 bytes and only 4110 are there. The absurd
    // counts and sizes must be refused without their products overflowing into something that
    // seems to fit.
    const TBreakage breakages[] = {
        {"signature", 0, 0x694d},        {"one picture too many", 2, 5},
        {"absurd count", 2, 0xffffffff}, {"zero width", 6, 0},
        {"absurd width", 6, 0x7fffffff}, {"absurd height", 10, 0x00100000},
    };
    for (const TBreakage& b : breakages) {
        Bytes broken = good;
        PutLe32(broken, b.offset, b.value);
        if (b.offset == 0) {
            broken[0] = 'L';
            broken[1] = 'M';
        }
        EXPECT_THROW(DecodeImageListStream(broken), EInvalidGraphic) << b.what;
    }
    // The lengths lie around the boundaries: 13 is one byte short of the header, 14 is the header
    // alone, 1037 lacks the last byte of the first picture and 4109 that of the last.
    for (const std::size_t length : {0u, 1u, 2u, 13u, 14u, 1037u, 4109u}) {
        EXPECT_THROW(DecodeImageListStream(std::span(good).first(length)), EInvalidGraphic)
            << length;
    }
}

TEST(PictureMalformed, BrokenIconGroupsAndImagesThrowInvalidGraphic)
{
    const Bytes group = ReadResource("resources/icon/mainicon.group");
    ASSERT_EQ(group.size(), 90u);
    // Byte 2 holds the type, which is 1 for icons and 2 for cursors; byte 4 holds the number of
    // entries.
    Bytes notIcons = group;
    notIcons[2] = 2;
    Bytes empty = group;
    empty[4] = 0;
    Bytes moreThanStored = group;
    // Seven entries would end at 6 + 7 * 14 = 104, past the 90 bytes present.
    moreThanStored[4] = 7;
    for (const Bytes& broken :
         {notIcons, empty, moreThanStored, Bytes(group.begin(), group.begin() + 5),
          Bytes(group.begin(), group.begin() + 89)}) {
        EXPECT_THROW(ParseIconGroup(broken), EInvalidGraphic);
    }

    const Bytes image = ReadResource(IconImagePath(1));
    ASSERT_EQ(image.size(), 1128u);
    // A height of 16 is refused because the field must be twice the width to make room for the
    // mask, 32 here.
    const TBreakage breakages[] = {
        {"header size", 0, 12},
        {"zero width", 4, 0},
        {"absurd width", 4, 0x40000000},
        {"height not twice the width", 8, 16},
        {"depth 24", 14, 24},
        {"compressed", 16, 1},
    };
    for (const TBreakage& b : breakages) {
        Bytes broken = image;
        if (b.offset == 14) {
            broken[14] = static_cast<std::uint8_t>(b.value);
        } else {
            PutLe32(broken, b.offset, b.value);
        }
        EXPECT_THROW(DecodeIconImage(broken), EInvalidGraphic) << b.what;
        // The window's icon list has its own way through the same bytes, so each broken image must
        // be refused there as well.
        std::vector<unsigned long> values;
        EXPECT_THROW(AppendIconImageArgb(broken, values), EInvalidGraphic) << b.what;
    }
    // 39 cuts the header, 40 leaves no pixels, 1063 is one byte short of the 40 + 1024 where the
    // pixels end, and 1127 lacks the last mask byte.
    for (const std::size_t length : {0u, 3u, 20u, 39u, 40u, 1063u, 1127u}) {
        EXPECT_THROW(DecodeIconImage(std::span(image).first(length)), EInvalidGraphic) << length;
        std::vector<unsigned long> values;
        EXPECT_THROW(AppendIconImageArgb(std::span(image).first(length), values), EInvalidGraphic)
            << length;
    }
}

// The window's icon list takes the stored pixels straight: the same pixels as the decoded image,
// masked ones without alpha, after whatever the list held already.
TEST(IconGroup, IconListValuesAreTheDecodedPixels)
{
    for (const TIconCase& c : kIconCases) {
        Bytes image = ReadResource(IconImagePath(c.id));
        // Mask bits in the first and the last byte of the bottom row and in the middle of the top
        // row, whose bytes are padded to four when the width is not a multiple of 32.
        const std::size_t maskStart = 40 + 4u * c.width * c.width;
        const std::size_t maskStride = static_cast<std::size_t>((c.width + 31) / 32 * 4);
        // The highest bit is the leftmost pixel, so 0x81 masks pixels 0 and 7 of the bottom row,
        // and 0x01 in the row's last used byte masks its last pixel. 0x24 in the second byte of
        // the top row masks pixels 10 and 13.
        image[maskStart] = 0x81;
        image[maskStart + static_cast<std::size_t>(c.width / 8 - 1)] = 0x01;
        image[maskStart + maskStride * static_cast<std::size_t>(c.width - 1) + 1] = 0x24;
        const TRgbaImage decoded = DecodeIconImage(image);
        // Two values are there beforehand to show that the icon is appended and the list is not
        // cleared.
        std::vector<unsigned long> values = {7, 8};
        AppendIconImageArgb(image, values);
        // The two earlier values, then width and height, then one value a pixel from the top row
        // down.
        ASSERT_EQ(values.size(), 4 + static_cast<std::size_t>(c.width * c.width)) << c.width;
        EXPECT_EQ(values[0], 7u);
        EXPECT_EQ(values[1], 8u);
        EXPECT_EQ(values[2], static_cast<unsigned long>(c.width));
        EXPECT_EQ(values[3], static_cast<unsigned long>(c.width));
        int transparent = 0;
        for (int y = 0; y < c.width; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const TPixel p = PixelAt(decoded, x, y);
                // Each value holds one pixel as alpha, red, green, blue from the high byte to the
                // low, in the low 32 bits of an unsigned long.
                const unsigned long expected = static_cast<unsigned long>(p.a) << 24 |
                                               static_cast<unsigned long>(p.r) << 16 |
                                               static_cast<unsigned long>(p.g) << 8 | p.b;
                ASSERT_EQ(values[4 + static_cast<std::size_t>(y * c.width + x)], expected)
                    << c.width << ": " << x << "," << y;
                transparent += p.a == 0 ? 1 : 0;
            }
        }
        // Exactly the five mask bits set above, since the committed icons have no pixel with alpha
        // 0.
        EXPECT_EQ(transparent, 5) << c.width;
    }
}

TEST(PictureMalformed, BrokenCursorsThrowInvalidGraphic)
{
    const Bytes cursor = ReadResource(kNoDropPath);
    ASSERT_EQ(cursor.size(), 4268u);
    struct THotspot
    {
        const char* what;
        std::uint8_t x, y;
    };
    // In a picture of 32 by 32 the value 32 is the first one outside, on either axis.
    for (const THotspot& h :
         {THotspot{"right of the picture", 32, 0}, THotspot{"below the picture", 0, 32},
          THotspot{"far out", 255, 255}}) {
        Bytes broken = cursor;
        broken[0] = h.x;
        broken[2] = h.y;
        EXPECT_THROW(DecodeCursorImage(broken), EInvalidGraphic) << h.what;
    }
    Bytes notAnImage = cursor;
    PutLe32(notAnImage, 4, 12);
    EXPECT_THROW(DecodeCursorImage(notAnImage), EInvalidGraphic) << "header size";
    // 43 is one byte short of the hotspot and the image header, 44 has both but no pixels, and
    // 4267 lacks only the last mask byte.
    for (const std::size_t length : {0u, 1u, 3u, 4u, 43u, 44u, 4267u}) {
        EXPECT_THROW(DecodeCursorImage(std::span(cursor).first(length)), EInvalidGraphic) << length;
    }
}

TEST(PictureMalformed, AMaskBitMakesItsPixelTransparent)
{
    Bytes image = ReadResource(IconImagePath(1));
    ASSERT_EQ(image.size(), 1128u);
    const std::size_t maskStart = 40 + 16 * 16 * 4;
    image[maskStart] = 0x80; // bottom row, leftmost pixel
    const TRgbaImage icon = DecodeIconImage(image);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Checks both directions: the masked pixel is transparent and no other is, which also
            // shows that mask rows are stored from the bottom up like the colour rows.
            ASSERT_EQ(PixelAt(icon, x, y).a == 0, x == 0 && y == 15) << x << "," << y;
        }
    }
}

} // namespace
