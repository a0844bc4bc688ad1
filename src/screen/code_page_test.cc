#include "screen/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace zephanor::screen {
namespace {

// The concrete tables only. CodePage::Screen is left out because it stands for whichever of these
// the screen was given.
constexpr CodePage kTables[] = {CodePage::Cp437, CodePage::Cp850, CodePage::Cp852,
                                CodePage::Cp865, CodePage::Cp866, CodePage::Latin1};

struct Row {
  CodePage page;
  std::string bytes;
  std::string text;  // UTF-8
};

// The rows where the tables part from each other, and the ones they must
// share (control glyphs, frames, the bullet).
TEST(CodePageTest, EachTableShowsItsCodePagesCharacters) {
  // The length is passed because the first byte is zero. Built from the pointer alone, the string
  // would end there and the row would test nothing.
  const std::string controls("\x00\x01\x02\x03\x0D\x1A\x1B\x7F", 8);
  const std::string frames = "\xC4\xCD\xC9\xBB\xBA\xC8\xBC\xDA\xBF\xB3\xC0\xD9\xB0\xDB\xFE\xFF";
  // The last character, for byte 0xFF, is a no-break space. It is written as an escape because in
  // the source it would look like an ordinary blank.
  const std::string framesShown = "─═╔╗║╚╝┌┐│└┘░█■\u00A0";
  const Row rows[] = {
      {CodePage::Cp437, controls, " ☺☻♥♪→←⌂"},
      {CodePage::Cp437, "\x80\x81\x82\x9B\x9C\x9D\x9E\x9F\xE0\xE1\xE2", "Çüé¢£¥₧ƒαßΓ"},
      {CodePage::Cp437, "\xB5\xB6\xB7\xB8\xD5\xD6\xAA\xF0\xFD", "╡╢╖╕╒╓¬≡²"},
      {CodePage::Cp437, frames, framesShown},
      {CodePage::Cp850, controls, " ☺☻♥♪→←⌂"},
      {CodePage::Cp850, "\x9B\x9D\x9E\xA9\xB5\xB6\xB7\xB8\xBD\xBE", "øØ×®ÁÂÀ©¢¥"},
      {CodePage::Cp850, "\xC6\xC7\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xDD\xDE",
       "ãÃ¤ðÐÊËÈıÍÎÏ¦Ì"},
      {CodePage::Cp850, "\xE0\xE2\xE3\xE4\xE5\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF",
       "ÓÔÒõÕþÞÚÛÙýÝ¯´"},
      {CodePage::Cp850, "\xF0\xF2\xF3\xF4\xF5\xF7\xF9\xFB\xFC", "\u00AD‗¾¶§¸¨¹³"},
      {CodePage::Cp850, frames, framesShown},
      {CodePage::Cp852, "\x85\x86\x88\x8A\x8B\x8D\x8F\x91\x92\x95\x96", "ůćłŐőŹĆĹĺĽľ"},
      {CodePage::Cp852, "\x97\x98\x9B\x9C\x9D\x9F\xA4\xA5\xA6\xA7\xA8\xA9", "ŚśŤťŁčĄąŽžĘę"},
      {CodePage::Cp852, "\xAB\xAC\xAD\xB7\xB8\xBD\xBE\xC6\xC7", "źČşĚŞŻżĂă"},
      {CodePage::Cp852, "\xD0\xD1\xD2\xD4\xD5\xD8\xDD\xDE", "đĐĎďŇěŢŮ"},
      {CodePage::Cp852, "\xE3\xE4\xE5\xE6\xE7\xE8\xEA\xEB\xEE", "ŃńňŠšŔŕŰţ"},
      {CodePage::Cp852, "\xF1\xF2\xF3\xF4\xFA\xFB\xFC\xFD", "˝˛ˇ˘˙űŘř"},
      {CodePage::Cp852, frames, framesShown},
      {CodePage::Cp865, "\x86\x8F\x91\x92\x9B\x9D\x9E\xAE\xAF", "åÅæÆøØ₧«¤"},
      {CodePage::Cp865, frames, framesShown},
      {CodePage::Cp866, controls, " ☺☻♥♪→←⌂"},
      {CodePage::Cp866,
       "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
       "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
       "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {CodePage::Cp866, "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF",
       "абвгдежзийклмноп"},
      {CodePage::Cp866, "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF",
       "рстуфхцчшщъыьэюя"},
      {CodePage::Cp866, "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF",
       "ЁёЄєЇїЎў°∙·√№¤■\u00A0"},
      {CodePage::Cp866, frames, framesShown},
      {CodePage::Latin1, controls, " ☺☻♥♪→←⌂"},
      {CodePage::Latin1, "\x80\x8D\x9B\x9F", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {CodePage::Latin1, "\xA0\xA4\xA6\xA9\xAD\xAF\xB4\xB8\xB9\xBE\xBF", "\u00A0¤¦©\u00AD¯´¸¹¾¿"},
      {CodePage::Latin1, "\xC0\xC4\xC5\xC6\xC7\xD0\xD6\xD7\xD8\xDE\xDF", "ÀÄÅÆÇÐÖ×ØÞß"},
      {CodePage::Latin1, "\xE0\xE5\xE9\xF0\xF1\xF7\xF8\xFD\xFE\xFF", "àåéðñ÷øýþÿ"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every failing row. Rows of the
  // same table print the same page number, and the compared texts tell them apart.
  for (const Row& r : rows) {
    EXPECT_EQ(testing::ShowBytes(r.bytes, r.page), r.text)
        << "code page " << static_cast<int>(r.page);
  }
}

// One Unicode character each, never a C0 or C1 control or DEL, and one
// visible ASCII character each as stand-in; 0x20-0x7E are themselves.
TEST(CodePageTest, EveryGlyphIsOneVisibleCharacter) {
  for (CodePage page : kTables) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      const std::string_view g = Glyph(byte, page);
      const std::string where =
          "code page " + std::to_string(static_cast<int>(page)) + " byte " + std::to_string(b);
      // ASSERT and not EXPECT, since g[0] is read below and an empty glyph has no first byte.
      ASSERT_FALSE(g.empty()) << where;
      int starts = 0;
      // In UTF-8 every byte of a character after its first has the form 10xxxxxx, so counting the
      // other bytes counts characters. The glyph ☺ is E2 98 BA: only E2 counts, which gives 1.
      for (unsigned char c : g) starts += (c & 0xC0) != 0x80;
      EXPECT_EQ(starts, 1) << where;
      const auto first = static_cast<unsigned char>(g[0]);
      EXPECT_TRUE(first >= 0x20 && first != 0x7F) << where;
      // The C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F, so the first byte alone
      // does not give them away. The no-break space, C2 A0, is the first character past them and
      // passes.
      EXPECT_FALSE(first == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0) << where;
      const std::string_view a = Glyph(byte, page, Charset::Ascii);
      ASSERT_EQ(a.size(), 1u) << where;
      EXPECT_TRUE(a[0] >= ' ' && a[0] <= '~') << where;
      if (b >= 0x20 && b < 0x7F) {
        EXPECT_EQ(g, std::string(1, static_cast<char>(b))) << where;
        EXPECT_EQ(a[0], static_cast<char>(b)) << where;
      }
      // All tables must agree on the lower half, including the glyphs for the control bytes and
      // 0x7F. Only bytes from 0x80 up may differ.
      if (b < 0x80) {
        EXPECT_EQ(g, Glyph(byte, CodePage::Cp437)) << where;
      }
    }
  }
}

// A character that two tables share has the same stand-in in both, so a frame
// or a letter reads alike whichever code page drew it.
TEST(CodePageTest, ASharedCharacterHasOneStandIn) {
  for (CodePage page : kTables) {
    for (int b = 0x80; b < 256; ++b) {
      for (int b437 = 0x80; b437 < 256; ++b437) {
        const auto byte = static_cast<std::uint8_t>(b);
        const auto other = static_cast<std::uint8_t>(b437);
        if (Glyph(byte, page) != Glyph(other, CodePage::Cp437)) continue;
        EXPECT_EQ(Glyph(byte, page, Charset::Ascii), Glyph(other, CodePage::Cp437, Charset::Ascii))
            << "code page " << static_cast<int>(page) << " byte " << b;
      }
    }
  }
}

TEST(CodePageTest, AsciiStandInsKeepNamesReadable) {
  // A hex escape takes in every hex digit that follows it, so the 852 text is split before its
  // "d"; unsplit, \xA2d would be read as one escape. In the first row the escape byte becomes "<",
  // which leaves the sequence as harmless-looking text on the output.
  const Row rows[] = {
      // The program's own glyphs: bullet, rules, the session window's frame,
      // the kludge byte and an escape that a message might carry.
      {CodePage::Cp437, "\xFE \xC4\xCD \xC9\xCD\xBB\xBA\xC8\xBC \x01MSGID \x1B[2J",
       "* -= +=+|++ @MSGID <[2J"},
      {CodePage::Cp866, "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2 \xFE\xC4", "Ivan Petrov *-"},
      {CodePage::Cp850, "J\x81rgen \x9Bstergaard, Fran\x87ois", "Jurgen ostergaard, Francois"},
      {CodePage::Cp852,
       "\x9D\xA2"
       "d\xAB, Ji\xFD\xA1",
       "Lodz, Jiri"},
      {CodePage::Cp865, "Bj\x9Brn S\x9Bnstr\x9Bm", "Bjorn Sonstrom"},
      {CodePage::Latin1, "Ren\xE9 Fran\xE7ois \x80", "Rene Francois ?"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(testing::ShowBytes(r.bytes, r.page, Charset::Ascii), r.text)
        << "code page " << static_cast<int>(r.page);
  }
}

// A batch of texts reads as each byte's glyph in turn, however the texts
// mix plain ASCII, runs of one byte (a rule) and single glyphs, and however
// often the batch grows.
TEST(CodePageTest, ABatchOfTextsShowsEveryByteAsItsGlyph) {
  // The two zero bytes need an explicit length, and the literal with \xC4 is split because the "c"
  // after it is a hex digit. Runs stand alone, at the start, in the middle and at the end of a
  // text, so a run's first and last byte are both tried.
  const std::string texts[] = {
      "plain ASCII only",
      std::string(70, '\xC4'),
      "\x01",
      std::string("\x00\x00", 2),
      "\x01MSGID: 2:250/9 5f3a2b11",
      "ab\xC4\xC4\xC4"
      "cd\x01\x01\x01\x01\xFE",
      "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2",
      "\xC4\xC4\xC4x",
      "x\xDB\xDB",
  };
  for (const CodePage page : {CodePage::Cp437, CodePage::Cp866, CodePage::Latin1}) {
    for (const Charset charset : {Charset::Utf8, Charset::Ascii}) {
      // One batch lives through all 200 rounds. A round adds 143 bytes of text and a line end, so
      // in ASCII it grows to 28,800 bytes, and more in UTF-8.
      ShownText batch;
      std::string expected;
      for (int round = 0; round < 200; ++round) {
        for (const std::string& text : texts) {
          batch.AppendShown(text, page, charset);
          // The expected text takes the simple way, one lookup per byte, so any shortcut the batch
          // takes for runs or plain ASCII has to give the same result.
          for (const char c : text) expected += Glyph(static_cast<std::uint8_t>(c), page, charset);
        }
        // Append adds the line end as it is. Through AppendShown the byte 0x0A would come out as
        // its glyph instead of ending the line.
        batch.Append('\n');
        expected += '\n';
      }
      EXPECT_EQ(batch.View(), expected) << "code page " << static_cast<int>(page);
      // After Clear the same object must start empty, with nothing of the long text left in front
      // of the new run.
      batch.Clear();
      batch.AppendShown(texts[1], page, charset);
      EXPECT_EQ(batch.View(), testing::ShowBytes(texts[1], page, charset));
    }
  }
  // The same run of one byte again, from another table.
  ShownText batch;
  // The byte 0x9B is ¢ in 437 and Ы in 866. Anything kept from one run for the next must therefore
  // depend on the table as well as the byte, in both directions.
  batch.AppendShown("\x9B\x9B\x9B", CodePage::Cp437);
  batch.AppendShown("\x9B\x9B\x9B", CodePage::Cp866);
  batch.AppendShown("\x9B\x9B\x9B", CodePage::Cp437);
  EXPECT_EQ(batch.View(), "¢¢¢ЫЫЫ¢¢¢");
}

// Only the exact numbers are taken. A leading zero, a trailing blank or a "cp" prefix gives
// nullopt, and so do the names of Latin-1, which has a table here but cannot be chosen this way
// for the screen.
TEST(CodePageTest, TheScreenTakesTheDosCodePagesByNumber) {
  EXPECT_EQ(ScreenCodePageNumbered("437"), CodePage::Cp437);
  EXPECT_EQ(ScreenCodePageNumbered("850"), CodePage::Cp850);
  EXPECT_EQ(ScreenCodePageNumbered("852"), CodePage::Cp852);
  EXPECT_EQ(ScreenCodePageNumbered("865"), CodePage::Cp865);
  EXPECT_EQ(ScreenCodePageNumbered("866"), CodePage::Cp866);
  for (const char* refused : {"", "0", "1252", "8859-1", "LATIN-1", "0866", "866 ", "cp866"}) {
    EXPECT_EQ(ScreenCodePageNumbered(refused), std::nullopt) << refused;
  }
}

}  // namespace
}  // namespace zephanor::screen
