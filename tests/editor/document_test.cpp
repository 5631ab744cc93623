// The document: word wrap, reading the comment file into wrapped lines and
// writing it back one paragraph per line, and the line operations' limits.
#include <sys/stat.h>
#include <unistd.h>

#include "editor_fixture.h"

namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
    const char* name;
    std::string file;
    Lines expected;  // the document's lines after loading; '~' marks a line that goes on
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public DocumentTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, LoadsIntoWrappedLines) {
    load(GetParam().file);
    EXPECT_EQ(wrapped(), GetParam().expected);
    EXPECT_EQ(editor_config.modified, 0);
}

const std::string W53(53, 'a');

INSTANTIATE_TEST_SUITE_P(
    Files, WrapTest,
    ::testing::Values(
        WrapCase{"ShortWordsBreakAtTheLastBlankBeforeTheWidth",
                 "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd\r\n",
                 {"abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd~", "abcd abcd abcd abcd", ""}},
        WrapCase{"LongWordBreaksHard", std::string(60, 'x') + "\r\n",
                 {std::string(53, 'x') + "~", std::string(7, 'x'), ""}},
        WrapCase{"BlanksAtABreakAreDropped", W53 + "   tail\r\n", {W53 + "~", "tail", ""}},
        WrapCase{"TabIsASeparatorAndStaysOneCharacter", std::string(50, 'y') + "\tzzzz zz\r\np\tq\r\n",
                 {std::string(50, 'y') + "~", "zzzz zz", "p\tq", ""}},
        WrapCase{"ControlCharactersAndNulLoadAsBlanks", std::string("a\x01" "b\0c\x1f" "d\x7f\r\n", 10),
                 {"a b c d\x7f", ""}},
        WrapCase{"TwoLines", "a\r\nb\r\n", {"a", "b", ""}},
        WrapCase{"EmptyLineBetween", "a\r\n\r\nb\r\n", {"a", "", "b", ABSENT}},
        WrapCase{"LineFeedsAloneAndNoFinalLineEnd", "a\nb", {"a", "b", ""}},
        WrapCase{"TextAfterACarriageReturnIsCut", "abc\rdef\r\n", {"abc", ""}},
        WrapCase{"EmptyFile", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, LongFileLineBecomesParagraphsOfAtMost2047Characters) {
    // 3000 characters: paragraphs of 2047 (38 full lines and 33) and 953
    // (17 full lines and 52). A line of exactly 2047 stays one paragraph.
    load(std::string(3000, 'x') + "\r\n" + std::string(2047, 'y') + "\r\n");
    const Lines got = lines();
    ASSERT_EQ(got.size(), 39u + 18u + 39u + 1u);
    EXPECT_EQ(got[37], std::string(53, 'x'));
    EXPECT_EQ(got[38], std::string(33, 'x'));
    EXPECT_FALSE(continued(38));
    EXPECT_TRUE(continued(39));
    EXPECT_EQ(got[56], std::string(52, 'x'));
    EXPECT_FALSE(continued(56));
    EXPECT_EQ(got[57], std::string(53, 'y'));
    EXPECT_EQ(got[95], std::string(33, 'y'));
    EXPECT_EQ(got[96], "");
}

TEST_F(DocumentTest, SavingJoinsEachParagraphWithSingleBlanksAndEndsLinesWithCrLf) {
    const std::string para = "one two three four five six seven eight nine ten eleven twelve thirteen";
    load(W53 + "  bc\r\n" + para + "\r\n");
    ASSERT_EQ(document_save(path.c_str()), 0);
    // Two blanks at a break come back as one; the document's trailing empty
    // line and the empty last line each end with CR LF.
    EXPECT_EQ(read_file(path), W53 + " bc\r\n" + para + "\r\n\r\n\r\n");
}

TEST_F(DocumentTest, EditedTwoLineFileSavesWithTwoEmptyLines) {
    load("a\r\nb\r\n");
    put_cursor(0, 1);
    type_char('x');
    backspace();
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), "a\r\nb\r\n\r\n\r\n");
    EXPECT_EQ(editor_config.modified, 0);
}

TEST_F(DocumentTest, SavingAnEmptyDocumentRemovesTheFile) {
    load("only\r\n");
    put_cursor(0, 0);
    for (int k = 0; k < 4; k++) delete_forward();
    ASSERT_EQ(lines(), Lines{""});
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // Nothing to remove is no failure either.
    EXPECT_EQ(document_save(path.c_str()), 0);
}

TEST_F(DocumentTest, FailedSaveIsReportedAndKeepsTheChangesMarked) {
    load("text\r\n");
    type_char('x');
    ASSERT_EQ(editor_config.modified, 1);
    // A folder where the file belongs cannot be replaced.
    const std::string blocked = dir + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    EXPECT_EQ(document_save(blocked.c_str()), 1);
    EXPECT_EQ(editor_config.modified, 1);
    EXPECT_EQ(document_save((dir + "/missing/comment.txt").c_str()), 1);
    EXPECT_EQ(editor_config.modified, 1);
}

TEST_F(DocumentTest, UnreadableFileGivesOneEmptyLine) {
    load("old text\r\n");
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& p : {dir + "/missing.txt", fifo, dir}) {
        EXPECT_EQ(document_load(p.c_str()), 1) << p;
        EXPECT_EQ(lines(), Lines{""}) << p;
        EXPECT_STREQ(editor_config.file_name, p.c_str());
    }
}

TEST_F(DocumentTest, InsertionPastTheMaximumLineLengthIsRefused) {
    const std::string full(2047, 'q');
    set_lines({full});
    EXPECT_EQ(insert_char(0, 10, 'r'), 1);  // 2048 characters: the limit itself
    const std::string at_limit = line(0);
    ASSERT_EQ(at_limit.size(), 2048u);
    EXPECT_EQ(insert_char(0, 0, 's'), 0);
    EXPECT_EQ(insert_char(1, 2048, 's'), 0);  // padding out to column 2048
    EXPECT_EQ(line(0), at_limit);
    EXPECT_EQ(document.count, 1);
    // Joining two lines that together pass the limit leaves both.
    set_lines({full, "tail"});
    EXPECT_EQ(join_lines(1), 0);
    EXPECT_EQ(lines(), (Lines{full, "tail"}));
}

TEST_F(DocumentTest, FullLineTableAddsNoLines) {
    set_lines({"a"});
    document.max_lines = 4;
    for (int k = 0; k < 6; k++) insert_line(0, "n", 1);
    EXPECT_EQ(document.count, 4);
    EXPECT_EQ(insert_line(0, "n", 1), nullptr);
    split_line(0, 0);
    EXPECT_EQ(document.count, 4);
    // Loading stops at the table's end.
    load("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    EXPECT_EQ(lines(), (Lines{"1", "2", "3", ""}));
}

TEST_F(DocumentTest, InsertingAtTheEndLeavesAnAbsentLineAfterIt) {
    set_lines({"a"});
    insert_line(3, "d", 1);
    EXPECT_EQ(lines(), (Lines{"a", ABSENT, ABSENT, "d", ABSENT}));
    delete_lines(3, 2);  // nothing follows: the entries stay as absent lines
    EXPECT_EQ(lines(), (Lines{"a", ABSENT, ABSENT, ABSENT, ABSENT}));
    delete_lines(1, 2);
    EXPECT_EQ(lines(), (Lines{"a", ABSENT, ABSENT}));
}

}  // namespace
