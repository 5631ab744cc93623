// The document: word wrap, reading the comment file into wrapped lines and
// writing it back one paragraph per line, and the line operations' limits.
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "editor_fixture.h"
#include "support/child_process.h"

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
                 {"abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd~", "abcd abcd abcd abcd"}},
        WrapCase{"LongWordBreaksHard", std::string(60, 'x') + "\r\n",
                 {std::string(53, 'x') + "~", std::string(7, 'x')}},
        WrapCase{"BlanksAtABreakAreNotShown", W53 + "   tail\r\n", {W53 + "~", "tail"}},
        WrapCase{"TabIsASeparatorAndStaysOneCharacter", std::string(50, 'y') + "\tzzzz zz\r\np\tq\r\n",
                 {std::string(50, 'y') + "~", "zzzz zz", "p\tq"}},
        WrapCase{"ControlCharactersAndNulLoadAsBlanks", std::string("a\x01" "b\0c\x1f" "d\x7f\r\n", 10),
                 {"a b c d\x7f"}},
        WrapCase{"TwoLines", "a\r\nb\r\n", {"a", "b"}},
        WrapCase{"EmptyLineBetween", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        WrapCase{"FinalEmptyLineIsAParagraph", "a\r\n\r\n", {"a", ""}},
        WrapCase{"LineFeedsAloneAndNoFinalLineEnd", "a\nb", {"a", "b"}},
        WrapCase{"ACarriageReturnAloneEndsALine", "abc\rdef\r\rg\r", {"abc", "def", "", "g"}},
        WrapCase{"EmptyFile", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, LongFileLineStaysOneParagraph) {
    // 3000 characters without a blank: 56 full lines and 32, hard breaks
    // that saving joins again without a blank.
    load(std::string(3000, 'x') + "\r\n" + std::string(2047, 'y') + "\r\n");
    const Lines got = lines();
    ASSERT_EQ(got.size(), 57u + 39u);
    EXPECT_EQ(got[55], std::string(53, 'x'));
    EXPECT_TRUE(continued(55));
    EXPECT_EQ(got[56], std::string(32, 'x'));
    EXPECT_FALSE(continued(56));
    EXPECT_EQ(got[95], std::string(33, 'y'));
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), std::string(3000, 'x') + "\r\n" + std::string(2047, 'y') + "\r\n");
}

TEST_F(DocumentTest, SavingWritesEachParagraphAsItWasAndEndsLinesWithCrLf) {
    const std::string para = "one two three four five six seven eight nine ten eleven twelve thirteen";
    load(W53 + "  bc\r\n" + para + "\r\n");
    ASSERT_EQ(wrapped(), (Lines{W53 + "~", "bc", para.substr(0, 48) + "~", para.substr(49)}));
    ASSERT_EQ(document_save(path.c_str()), 0);
    // The two blanks at the break come back as they were.
    EXPECT_EQ(read_file(path), W53 + "  bc\r\n" + para + "\r\n");
}

TEST_F(DocumentTest, EditedTwoLineFileSavesAsItWasRead) {
    load("a\r\nb\r\n");
    for (int save = 0; save < 3; save++) {
        put_cursor(0, 1);
        type_char('x');
        backspace();
        ASSERT_EQ(document_save(path.c_str()), 0);
        EXPECT_EQ(read_file(path), "a\r\nb\r\n") << "save " << save;
        EXPECT_EQ(editor_config.modified, 0);
        load(read_file(path));
    }
}

TEST_F(DocumentTest, SavingAnEmptyDocumentRemovesTheFile) {
    load("only\r\n");
    put_cursor(0, 0);
    for (int k = 0; k < 4; k++) delete_forward();
    ASSERT_EQ(document.count, 1);
    ASSERT_EQ(line(0), "");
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

// Loading and saving without an edit gives back the file: the same bytes,
// or for files with other line ends the same lines ended by CR LF.
struct RoundTripCase {
    const char* name;
    std::string file;
    std::string saved;  // "" for the file itself
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTripTest : public DocumentTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, SavingAnUnchangedDocumentGivesBackTheFile) {
    const RoundTripCase& c = GetParam();
    const std::string want = c.saved.empty() ? c.file : c.saved;
    load(c.file);
    ASSERT_EQ(editor_config.keep_file, 0);
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), want);
    // And again from what was saved: nothing grows.
    load(read_file(path));
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), want);
}

std::string words(int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += (i ? " word" : "word") + std::to_string(i);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"CrLf", "first line\r\nsecond line\r\n", ""},
        RoundTripCase{"EmptyLinesBetweenAndAtTheEnd", "a\r\n\r\n\r\nb\r\n\r\n", ""},
        RoundTripCase{"NoFinalLineEnd", "a\r\nlast", "a\r\nlast\r\n"},
        RoundTripCase{"LineFeedsAlone", "x\ny\n", "x\r\ny\r\n"},
        RoundTripCase{"LoneCarriageReturns", "line1\rline2\rline3\r", "line1\r\nline2\r\nline3\r\n"},
        RoundTripCase{"WordLongerThanTheWrapWidth", std::string(60, 'w') + " and more\r\n", ""},
        RoundTripCase{"TwoBlanksAtABreak", std::string(53, 'a') + "  bc\r\n", ""},
        RoundTripCase{"BlanksAfterTheLastWordAtABreak", std::string(53, 'a') + "    \r\n", ""},
        RoundTripCase{"TabsInsideAndAtABreak", "\tindented\r\n" + std::string(50, 'y') + "\tzz\tz\r\n", ""},
        RoundTripCase{"Latin1Bytes", "caf\xe9 na\xefve \xa9 \xff\xa0\r\n", ""},
        RoundTripCase{"LineOf3000Characters", std::string(3000, 'x') + "\r\n", ""},
        RoundTripCase{"ParagraphOf3000CharactersOfWords", words(300) + "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit changes its paragraph and nothing else in the file, wherever in
// the paragraph it falls.
TEST_F(DocumentTest, OneEditChangesOnlyTheEditedParagraph) {
    const std::vector<std::string> paragraphs = {
        "short first paragraph",
        std::string(60, 'w') + " tail words here",    // a hard break after 53 letters
        std::string(50, 'b') + "  after two blanks",  // the break falls on the two blanks
        "",
        "\ttabbed\tline",
        "last paragraph",
    };
    std::string file;
    for (const std::string& p : paragraphs) file += p + "\r\n";
    const struct {
        int line, column;  // where 'Q' is typed
        int paragraph;
        size_t offset;     // where it lands in that paragraph
    } edits[] = {
        {0, 5, 0, 5},  {2, 0, 1, 53}, {1, 10, 1, 10}, {3, 0, 2, 0},
        {4, 3, 2, 55}, {5, 0, 3, 0},  {6, 1, 4, 1},   {7, 14, 5, 14},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE("line " + std::to_string(e.line) + " column " + std::to_string(e.column));
        load(file);
        put_cursor(e.line, e.column);
        type_char('Q');
        ASSERT_EQ(document_save(path.c_str()), 0);
        std::string want;
        for (size_t k = 0; k < paragraphs.size(); k++) {
            std::string p = paragraphs[k];
            if (static_cast<int>(k) == e.paragraph) p.insert(e.offset, "Q");
            want += p + "\r\n";
        }
        EXPECT_EQ(read_file(path), want);
    }
}

// A file the document does not hold whole is said to be so on opening and
// is never written over: the save would replace it with the part loaded.
TEST_F(DocumentTest, FileNotLoadedWholeIsNeverWrittenOver) {
    std::string full, over;
    for (int i = 0; i < MAX_LINES; i++) full += std::to_string(i) + "\r\n";
    over = full + "one more\r\n";
    const struct {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"more lines than the table", over, "more lines than the editor holds"},
        {"larger than the editor reads", "a" + std::string(size_t{5} << 20, ' ') + "b\r\n", "larger than 4194304 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(document_load(path.c_str()), 0);
        EXPECT_EQ(editor_config.keep_file, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\"" + path + "\" could not be loaded whole (" + c.reason + "): the editor will not save over it\n");
        EXPECT_EQ(line(0).substr(0, 1), c.file.substr(0, 1));
        type_char('x');
        forget_save_failures();
        EXPECT_EQ(document_save(path.c_str()), 1);
        EXPECT_EQ(editor_config.modified, 1);
        // (Compared as a whole: a diff of megabytes would take the test's
        // memory should it fail.)
        EXPECT_TRUE(read_file(path) == c.file);
        testing::internal::CaptureStdout();
        report_save_failures(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "**Error: Could not save \"" + path +
                      "\": it was not loaded whole, and saving would lose the rest of it\n");
        // Another file's name is saved to as ever; so is this one once the
        // user has taken the file away.
        EXPECT_EQ(document_save((dir + "/elsewhere.txt").c_str()), 0);
        ASSERT_EQ(unlink(path.c_str()), 0);
        editor_config.modified = 1;
        EXPECT_EQ(document_save(path.c_str()), 0);
        EXPECT_TRUE(read_file(path).size() > 0);
    }
    // A file that just fills the table is loaded whole.
    write_file(path, full);
    EXPECT_EQ(document_load(path.c_str()), 0);
    EXPECT_EQ(editor_config.keep_file, 0);
    EXPECT_EQ(document.count, MAX_LINES);
    EXPECT_EQ(line(MAX_LINES - 1), std::to_string(MAX_LINES - 1));
    forget_save_failures();
}

// As a user (root reads any file): a comment.txt of mode 000 opens as an
// empty document, and saving does not replace it.
TEST_F(DocumentTest, UnreadableCommentFileIsKept) {
    GRAPHITE_SKIP_UNLESS_FORK();
    write_file(path, "precious words\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // the folder is the user's to write
    std::string out;
    const int result = run_in_child(
        [&] {
            if (access(path.c_str(), R_OK) == 0) return 77;  // this user reads it all the same
            const int loaded = document_load(path.c_str());
            document_new(path.c_str());  // as the editor opens it
            type_char('x');
            return loaded == 1 && line(0) == "x" && document_save(path.c_str()) == 1 &&
                           editor_config.modified == 1
                       ? 0
                       : 1;
        },
        &out, true);
    if (result == 77 || result == 126) GTEST_SKIP() << "no user here to whom a mode 000 file is unreadable";
    EXPECT_EQ(result, 0) << out;
    EXPECT_EQ(out, "\"" + path + "\" could not be loaded whole (Permission denied): the editor will not save over it\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(read_file(path), "precious words\r\n");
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
