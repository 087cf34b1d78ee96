// SPDX-License-Identifier: MIT
#include "engine/terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvex {
namespace {

// Terms as "symbol:count:text" for compact comparison.
std::vector<std::string> Describe(const TermList& list) {
    std::vector<std::string> out;
    for (const FormulaTerm& t : list.Terms()) {
        out.push_back(t.symbol + ":" + std::to_string(t.count) + ":" + t.text);
    }
    return out;
}

struct BuildCase {
    const char* name;
    const char* text;
    std::vector<std::string> terms;
};

TEST(TermBuilder, BuildTerms) {
    const BuildCase cases[] = {
        {"merges in order of first appearance", "CH3CH2OH", {"C:2:C2", "H:6:H6", "O:1:O"}},
        {"repeated symbol", "HH", {"H:2:H2"}},
        {"a written zero is zero atoms", "H0", {"H:0:H0"}},
        {"a written zero among others",
         "C29H31N0O7S0",
         {"C:29:C29", "H:31:H31", "N:0:N0", "O:7:O7", "S:0:S0"}},
        {"only an absent count is one", "C0H4C", {"C:1:C1", "H:4:H4"}},
        {"brackets skipped, digits join the count", "[13C]", {"C:13:C13"}},
        {"unknown symbol dropped", "CL", {"C:1:C"}},
        {"two-letter element", "Cl", {"Cl:1:Cl"}},
        {"abbreviations expand", "AlaGly", {"C:5:C5", "H:8:H8", "N:2:N2", "O:2:O2"}},
        {"abbreviation with count", "Ala2", {"C:6:C6", "H:10:H10", "N:2:N2", "O:2:O2"}},
        {"D is deuterium, not the abbreviation", "D2O", {"D:2:D2", "O:1:O"}},
        {"lowercase formula has no term", "c6h6", {}},
        {"leading digits join the first term", "2H2O", {"H:22:H22", "O:1:O"}},
        {"digits after lowercase join the term", "C1a2", {"Ca:12:Ca12"}},
        {"other characters skipped", "C 6-H+6", {"C:6:C6", "H:6:H6"}},
        {"bytes above 0x7F are skipped",
         "C\xA0"
         "6H\xFF"
         "6",
         {"C:6:C6", "H:6:H6"}},
        {"huge count saturates", "C99999999999", {"C:2147483647:C99999999999"}},
        {"empty", "", {}},
    };
    for (const BuildCase& c : cases) {
        TermList list;
        list.BuildTerms(c.text);
        EXPECT_EQ(Describe(list), c.terms) << c.name;
    }
}

TEST(TermBuilder, BuildScaledTerms) {
    struct Case {
        const char* name;
        const char* text;
        int multiplier;
        std::vector<std::string> terms;
    } cases[] = {
        {"counts multiplied", "CH3", 3, {"C:3:C3", "H:9:H9"}},
        {"multiplier 0 counts as 1", "CH3", 0, {"C:1:C", "H:3:H3"}},
        {"written count 1 stays as written", "C1", 1, {"C:1:C1"}},
        {"written zero stays zero", "H0", 5, {"H:0:H0"}},
        {"abbreviation scaled by the scaled count",
         "Ala2",
         3,
         {"C:18:C18", "H:30:H30", "N:6:N6", "O:6:O6"}},
        {"saturating product", "C100000", 100000, {"C:2147483647:C2147483647"}},
    };
    for (const auto& c : cases) {
        TermList list;
        list.BuildScaledTerms(c.text, c.multiplier);
        EXPECT_EQ(Describe(list), c.terms) << c.name;
    }
}

TEST(TermBuilder, MergeWritesTheCountBackEvenForZeroAndOne) {
    TermList list;
    list.BuildScaledTerms("H0", 1);  // H count 0
    list.BuildScaledTerms("O", 1);
    list.BuildScaledTerms("H0", 1);  // merged: 0 + 0 written back as "0"
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"H:0:H0", "O:1:O"}));
    list.BuildScaledTerms("H", 1);
    EXPECT_EQ(Describe(list)[0], "H:1:H1");
    EXPECT_EQ(list.JoinedText(), "H1O");
}

TEST(TermBuilder, MergeSaturates) {
    TermList list;
    list.BuildTerms("C2147483647C2147483647");
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"C:2147483647:C2147483647"}));
}

// What the builder drops is kept for the display to tell: each symbol once, in order.
TEST(TermBuilder, DroppedSymbols) {
    const struct {
        const char* text;
        std::vector<std::string> dropped;
    } cases[] = {
        {"DMSO", {"M"}}, {"CLCL", {"L"}},  {"c6h6", {"ch"}}, {"QqXxQq", {"Qq", "Xx"}},
        {"2+", {"2"}},   {"C6H6 .-+", {}}, {"AlaGly", {}},
    };
    for (const auto& c : cases) {
        TermList list;
        list.BuildTerms(c.text);
        EXPECT_EQ(list.Dropped(), c.dropped) << c.text;
    }
    TermList list;
    list.BuildTerms("M");
    list.ClearTerms();
    EXPECT_TRUE(list.Dropped().empty());
}

TEST(TermBuilder, ClearTermsEmptiesTheList) {
    TermList list;
    list.BuildTerms("C6H6");
    list.ClearTerms();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.JoinedText(), "");
}

// The notes tell what the lenient reading did, and change nothing of it: a dropped term as
// written with the symbol and count read, digit runs joined into one count with the runs.
// Formulas that read as meant have none.
TEST(TermNotes, NameWhatWasDroppedOrJoined) {
    const auto describe = [](const TermList& list) {
        std::vector<std::string> out;
        for (const TermNote& n : list.Notes()) {
            std::string runs;
            for (const std::string& r : n.runs) runs += (runs.empty() ? "" : "+") + r;
            out.push_back(std::string(n.kind == TermNote::Kind::Dropped ? "dropped " : "joined ") +
                          n.written + " -> " + n.symbol + ":" + std::to_string(n.count) + " " +
                          runs + " skipped'" + n.skipped + "'");
        }
        return out;
    };
    const struct {
        const char* text;
        const char* joined;  // the terms, unchanged by the notes
        std::vector<std::string> notes;
    } cases[] = {
        {"C6H12O6x", "C6H12", {"dropped O6x -> Ox:6 6 skipped''"}},
        {"[13C]6H6", "C136H6", {"joined [13C]6 -> C:136 13+6 skipped'[]'"}},
        {"C6H6[13C]", "C7H613", {"joined H6[13 -> H:613 6+13 skipped'['"}},
        {"2H2O", "H22O", {"joined 2H2 -> H:22 2+2 skipped''"}},
        {"DMSO", "DSO", {"dropped M -> M:1  skipped''"}},
        {"K4[Fe]", "K4Fe", {}},
        {"CH3-CH3", "C2H6", {}},
        {"C6 H6", "C6H6", {}},
        {"[C20H18NO4]+", "C20H18NO4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TermList list;
        list.BuildTerms(c.text);
        EXPECT_EQ(list.JoinedText(), c.joined);
        EXPECT_EQ(describe(list), c.notes);
    }
    // A group's notes come with the list it is built into; ClearTerms forgets them.
    TermList outer;
    TermList inner;
    inner.BuildScaledTerms("Xy2", 3);
    outer.AddDroppedFrom(inner);
    ASSERT_EQ(outer.Notes().size(), 1u);
    EXPECT_EQ(outer.Notes()[0].count, 6);
    outer.ClearTerms();
    EXPECT_TRUE(outer.Notes().empty());
}

}  // namespace
}  // namespace quarvex
