#include <gtest/gtest.h>

#include <map>
#include <set>

#include "select/quality.h"
#include "select/select_state.h"

namespace {

// Scans "a", "b", "c" with indices 5, 9, 7; a list of length n holds the first n.
const std::map<std::string, int> kIndex{{"a", 5}, {"b", 9}, {"c", 7}};

std::vector<double> indicesOf(const std::vector<std::string>& names) {
    std::vector<double> out;
    for (const auto& n : names) out.push_back(kIndex.at(n));
    return out;
}

pel::SelectState listOf(int length) {
    const std::vector<std::string> all{"a", "b", "c"};
    const std::vector<std::string> names(all.begin(), all.begin() + length);
    pel::SelectState s;
    s.setList("scans", names, indicesOf(names));
    return s;
}

// One button of the tab, by letter.
void press(pel::SelectState& s, char button) {
    switch (button) {
        case 'n': s.next(); break;
        case 'p': s.previous(); break;
        case 'r': s.setReference(); break;
        case 'a': s.addToSelection(); break;
        case 'x': s.removeCurrent(); break;
        case 's': s.sortByQuality(); break;
        case 'c': s.clearSelection(); break;
        case 'k': s.choose(s.current() + 2); break;  // a click, sometimes below the list
        case 'm': s.chooseName(s.selection().empty() ? "zz" : s.selection().front()); break;
        case 'b': {  // new base list, indices computed again
            const auto names = s.selection();
            if (!names.empty()) s.setList(s.selectionFolder(), names, indicesOf(names));
            break;
        }
        default: FAIL() << "unknown button " << button;
    }
}

void expectConsistent(const pel::SelectState& s) {
    ASSERT_EQ(s.names().size(), s.indices().size());
    ASSERT_EQ(s.indices(), indicesOf(s.names()));
    if (s.empty()) {
        EXPECT_EQ(s.current(), -1);
        EXPECT_EQ(s.reference(), -1);
        EXPECT_EQ(s.currentName(), "");
        EXPECT_EQ(s.referenceName(), "");
    } else {
        ASSERT_GE(s.current(), 0);
        ASSERT_LT(s.current(), s.size());
        ASSERT_GE(s.reference(), 0);
        ASSERT_LT(s.reference(), s.size());
        EXPECT_EQ(s.label(s.current()), s.currentName() + " " + pel::quality_text(kIndex.at(s.currentName())));
    }
    EXPECT_EQ(std::set<std::string>(s.selection().begin(), s.selection().end()).size(), s.selection().size());
}

TEST(SelectState, ButtonSequences) {
    struct Case {
        int length;
        std::string buttons;
        std::vector<std::string> names;
        int current, reference;
        std::vector<std::string> selection;
    };
    const Case cases[] = {
        {0, "nprxasckmb", {}, -1, -1, {}},
        {1, "", {"a"}, 0, 0, {}},                 // one scan: in both views
        {1, "npnr", {"a"}, 0, 0, {}},             // nothing needs a second scan
        {1, "aax", {}, -1, -1, {"a"}},            // added once; removing the only scan empties the list
        {2, "", {"a", "b"}, 1, 0, {}},
        {2, "x", {"a"}, 0, 0, {}},                // removing the last: the new last one
        {3, "px", {"b", "c"}, 0, 0, {}},          // the reference removed: the next scan in both views
        {3, "nrpx", {"a", "c"}, 1, 1, {}},        // a reference further down keeps its scan
        {3, "aacana", {"a", "b", "c"}, 2, 0, {"c"}},  // cleared, "b" still cannot come back
        {3, "s", {"b", "c", "a"}, 1, 0, {}},      // best first: 9, 7, 5
        {3, "nxxxx", {}, -1, -1, {}},
        {3, "anab", {"b", "c"}, 1, 0, {"b", "c"}},  // new base from the selection, which stays
        {3, "nanam", {"a", "b", "c"}, 2, 0, {"c"}},
        {3, "anppam", {"a", "b", "c"}, 1, 0, {"b", "a"}},  // a click in the selection
        {3, "kn", {"a", "b", "c"}, 2, 0, {}},     // a click below the list does nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " '" + c.buttons + "'");
        auto s = listOf(c.length);
        for (char b : c.buttons) {
            press(s, b);
            expectConsistent(s);
        }
        EXPECT_EQ(s.names(), c.names);
        EXPECT_EQ(s.current(), c.current);
        EXPECT_EQ(s.reference(), c.reference);
        EXPECT_EQ(s.selection(), c.selection);
    }
}

TEST(SelectState, EveryOrderOfFourButtonsStaysInRange) {
    const std::string buttons = "nprxasckmb";
    for (int length = 0; length <= 3; ++length) {
        for (int code = 0; code < 10000; ++code) {
            std::string sequence;
            for (int k = 0, c = code; k < 4; ++k, c /= 10) sequence += buttons[c % 10];
            SCOPED_TRACE(std::to_string(length) + " '" + sequence + "'");
            auto s = listOf(length);
            for (char b : sequence) {
                press(s, b);
                expectConsistent(s);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST(SelectState, NewDirectoryForgetsTheSelection) {
    auto s = listOf(3);
    s.addToSelection();
    s.clearSelection();
    EXPECT_FALSE(s.addToSelection());
    s.startSelection();
    s.setList("scans", {"a", "b"}, {5, 9});
    EXPECT_TRUE(s.addToSelection());
    EXPECT_EQ(s.selection(), std::vector<std::string>{"b"});
    EXPECT_THROW(s.setList("scans", {"a"}, {}), std::invalid_argument);
}

TEST(SelectState, NamesKeepTheFolderTheyWereListedIn) {
    pel::SelectState s;
    EXPECT_EQ(s.selectionFolder(), "");
    s.setList("/obs/day1", {"a", "b"}, {5, 9});
    EXPECT_EQ(s.path(s.currentName()), "/obs/day1/b");
    EXPECT_EQ(s.selectionFolder(), "/obs/day1");  // nothing picked: the list's folder
    s.addToSelection();
    // A list read from another folder: the picked name still belongs to the first one.
    s.clearList();
    EXPECT_EQ(s.folder(), "/obs/day1");  // a new pattern lists the same folder again
    s.setList("/obs/day2", {"c", "d"}, {7, 5});
    EXPECT_EQ(s.path(s.currentName()), "/obs/day2/d");
    EXPECT_EQ(s.selectionFolder(), "/obs/day1");
    // Cleared and picked again: the selection now belongs to the folder it is picked in.
    s.clearSelection();
    s.addToSelection();
    EXPECT_EQ(s.selection(), std::vector<std::string>{"d"});
    EXPECT_EQ(s.selectionFolder(), "/obs/day2");
}

}  // namespace
