// The font state of a text area: FONT, /FONT, bold and italic, and the lazy rebuild.
#include "TextTestSupport.h"

#include "platform/Font.h"
#include "text/GlyphDraw.h"
#include "text/TextFont.h"

using namespace texttest;

namespace {

using TextFontState = TextFixture;

// Each row starts from the configured face at size 28. An absent face or a size of -1 stands for
// the configured value, so the face-only row ends at 28. endFont() also brings the face back but
// sets 24; configuring 28 is what tells the two resets apart.
TEST_F(TextFontState, FontTagsChangeAndRestoreTheFaceAndSize) {
    const std::string configured = cp("ＭＳ ゴシック");
    const std::string other = cp("宋体");
    struct Case {
        const char* name;
        std::function<void(text::TextFont&)> change;
        std::string face;
        int32_t size;
    };
    const std::vector<Case> cases = {
        {"only a size", [](text::TextFont& f) { f.setFont(std::nullopt, 30); }, configured, 30},
        {"only a face", [&](text::TextFont& f) { f.setFont(std::string_view(other), -1); }, other, 28},
        {"neither: the configuration",
         [&](text::TextFont& f) {
             f.setFont(std::string_view(other), 40);
             f.setFont(std::nullopt, -1);
         },
         configured, 28},
        {"/FONT: size 24 whatever the configuration",
         [&](text::TextFont& f) {
             f.setFont(std::string_view(other), 40);
             f.endFont();
         },
         configured, 24},
    };
    for (const Case& c : cases) {
        text::TextFont font;
        font.configure(configured, 28);
        c.change(font);
        EXPECT_EQ(font.face(), c.face) << c.name;
        EXPECT_EQ(font.size(), c.size) << c.name;
        // face() and size() answer before select(), but the fonts are read after it, once it has
        // applied the changes. The null check must end the test, because the next lines read
        // through the pointer.
        font.select();
        ASSERT_NE(font.mainFont(), nullptr) << c.name;
        EXPECT_EQ(font.mainFont()->metrics().emHeight, c.size) << c.name;
        // The ruby height stays 10 whether the main size ends at 24, 28 or 30.
        EXPECT_EQ(font.rubyFont()->metrics().emHeight, 10) << c.name;
    }
}

// Later counts are compared with the total after the first select(), so it does not matter how
// many creations that one costs.
TEST_F(TextFontState, ManyChangesBetweenTwoCharactersCostOneCreation) {
    text::TextFont font;
    font.select();
    const int made = font.creations();
    font.select();
    EXPECT_EQ(font.creations(), made);
    // Bold goes on and off again, leaving italic and size 30 as the net change; the four setter
    // calls together add one creation, made by the next select().
    font.setBold(true);
    font.setItalic(true);
    font.setFont(std::nullopt, 30);
    font.setBold(false);
    font.select();
    EXPECT_EQ(font.creations(), made + 1);
    EXPECT_FALSE(font.bold());
    EXPECT_TRUE(font.italic());
    font.setBold(true);
    font.select();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.mainFont()->logical().weight, 700);
}

// The creator passed in returns null, yet the record must end up with a usable font of the
// requested height and weight. The negative height asks for an em height, so -30 is read back as
// 30.
TEST_F(TextFontState, AFontThatCannotBeMadeFallsBackToTheDefaultFace) {
    text::FontRecord record;
    record.logical.height = -30;
    record.logical.weight = 700;
    text::createFont(record, [](const VnLogFont*) -> VnFontHandle { return nullptr; });
    const platform::Font* font = record.font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family(), platform::resolvedFamily(text::DefaultFaceUtf8, 1));
    EXPECT_EQ(font->metrics().emHeight, 30);
    EXPECT_EQ(font->logical().weight, 700);
    EXPECT_EQ(font->codePage(), platform::ansiCodePage());

    // Its text is drawn and moves the pen on.
    graphics::MaskedPicture picture;
    ASSERT_TRUE(picture.create(64, 64, 24));
    picture.mask().create(64, 64, 8);
    const text::DrawnChar drawn =
        text::drawChar(picture, *font, 0, 0, codes("字")[0], text::White, text::Antialias::On);
    EXPECT_EQ(drawn.advance, font->advance(codes("字")[0]));
    // The lower bound keeps the equality above from passing on two zero advances.
    EXPECT_GT(drawn.advance, 20);
    EXPECT_FALSE(drawn.dirty.empty());

    // A font that can be made is the creator's.
    text::createFont(record);
    ASSERT_NE(record.font(), nullptr);
    EXPECT_EQ(record.font()->family(), platform::resolvedFamily("宋体", 134));
}

TEST_F(TextFontState, NothingConfiguredKeepsTheDefaults) {
    text::TextFont font;
    font.configure("", 0); // SYSTEM.INI without the keys
    EXPECT_EQ(font.face(), cp("ＭＳ Ｐゴシック"));
    EXPECT_EQ(font.size(), 24);
    font.configure("", -1);
    EXPECT_EQ(font.size(), 24);
}

} // namespace
