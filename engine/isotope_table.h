// SPDX-License-Identifier: MIT
// The isotopes a calculation uses: built-in, read from text, and rows for labelled positions.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tables.h"

namespace quarvex {

// The element rows every calculation reads its isotopes from. Row numbers 1..95 are the
// elements of the built-in table (the numbers a Formula's counts hold); rows 96 and up are
// added for one calculation: the labelled or enriched positions of a molecule (13C6-glucose's
// six labelled carbons are one row, 13C alone at abundance 1), so that the calculations
// treat them as one more element.
//
// A default-constructed table is the built-in one and holds no copy of it: its rows are
// Elements() themselves, so a calculation with it reads the same numbers in the same way as
// one without. Copies are cheap (the changed rows are shared, copied on the next change).
//
// The calculations take only the isotopes of non-zero abundance (Row); every listed isotope
// (Listed, also those at 0 that a custom table may give, 14C for a label) can be named by a
// label or an enrichment.
class IsotopeTable {
  public:
    IsotopeTable() = default;

    // The built-in table (one shared object, never changed).
    static const IsotopeTable& BuiltIn();

    // Rows: 95 elements, then the added ones.
    int Count() const {
        return kElementCount + (m_pAdded ? static_cast<int>(m_pAdded->rows.size()) : 0);
    }
    // Row `number` (1..Count()): its symbol (an added row has its element's), its isotopes of
    // non-zero abundance by mass, the most abundant isotope's mass and the average mass.
    const ElementEntry& Row(int number) const {
        if (number > kElementCount)
            return m_pAdded->rows[static_cast<size_t>(number - kElementCount - 1)];
        return m_pElements ? m_pElements->rows[static_cast<size_t>(number - 1)] : ElementAt(number);
    }
    // The element (1..95) whose atoms row `number` stands for: the number itself for 1..95.
    int ElementOf(int number) const {
        return number <= kElementCount
                   ? number
                   : m_pAdded->element[static_cast<size_t>(number - kElementCount - 1)];
    }
    // True for an added row (labelled or enriched positions).
    bool IsAdded(int number) const { return number > kElementCount; }
    // Every isotope listed for element 1..95, by mass, zero abundances included.
    std::span<const IsotopeEntry> Listed(int element) const;

    // True while no element's isotopes have been replaced and no row added.
    bool IsBuiltIn() const { return !m_pElements && Count() == kElementCount; }
    // The elements whose isotopes Read replaced, by element number.
    std::vector<int> Replaced() const;

    // Reads a table in the text form IsotopeTableText writes: one isotope a line, element
    // symbol, mass number, exact mass (Da) and abundance (fraction of 1), separated by blanks,
    // tabs or commas; "#" starts a comment to the end of the line; empty lines are skipped.
    //
    //   # carbon from a 13C-depleted source
    //   C  12  12           0.9999
    //   C  13  13.00335484  0.0001
    //
    // The rows of an element replace all of its isotopes (list every one); elements not in the
    // text keep theirs. An element's rows identical to the built-in ones leave it as it is, so
    // that the printed built-in table reads back as the built-in table. A replaced element's
    // most abundant mass is that of its most abundant row and its average mass
    // sum(abundance x mass) / sum(abundance), in single precision as the built-in's.
    // False, with a message naming the line, for: a symbol that is no element (a table
    // changes the 95 elements, it adds none), a mass number outside 1..999, a mass that is not
    // a positive number within 0.5 of its mass number, an abundance outside 0..1, an isotope
    // given twice, more than 10 isotopes of one element, an element whose abundances do not
    // sum to 1 within 0.005 (fractions, not percents), a line of more or fewer than four
    // fields, or a text without any row. On failure the table is unchanged.
    bool Read(std::string_view text, std::string& error);

    // Adds a row for `element` (1..95) with `isotopes` (those of abundance 0 are left out;
    // at least one must remain) and returns its number. The most abundant mass and the
    // average mass are computed from the isotopes as for a replaced element.
    int AddRow(int element, std::span<const IsotopeEntry> isotopes);
    // Makes this table `base` (its elements and added rows), keeping the memory of its own
    // added rows for the next AddRow where no copy shares them: a calculation labelling
    // molecule after molecule allocates nothing anew.
    void Reset(const IsotopeTable& base);

  private:
    // The 95 element rows of a table that Read changed; never changed once made (shared).
    struct Elements95 {
        std::vector<ElementEntry> rows;          // linked into `isotopes`
        std::vector<IsotopeEntry> isotopes;      // the rows' isotopes, run after run
        std::vector<IsotopeEntry> listed;        // per element: every listed isotope
        std::vector<std::uint32_t> firstListed;  // per element (and one past): runs in `listed`
        std::vector<bool> replaced;              // per element
    };
    // Rows added for one calculation.
    struct Added {
        std::vector<ElementEntry> rows;      // linked into `isotopes`
        std::vector<IsotopeEntry> isotopes;  // the rows' isotopes, run after run
        std::vector<std::uint32_t> first;    // per row: its run's start in `isotopes`
        std::vector<int> element;            // per row: its element
    };

    std::shared_ptr<const Elements95> m_pElements;  // null: the built-in element rows
    std::shared_ptr<Added> m_pAdded;                // null: none; copied before a change
};

// The table as text in the form Read takes, the 95 elements in order with every listed
// isotope; a header of comment lines says what the columns are. Masses and abundances are
// written in the fewest digits that read back to the same numbers:
//   C  12  12           0.9893
//   C  13  13.00335484  0.0107
std::string IsotopeTableText(const IsotopeTable& table);

}  // namespace quarvex
