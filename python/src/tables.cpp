// SPDX-License-Identifier: MIT
// The built-in element and abbreviation tables, for elements() and abbreviations().
#include "engine/tables.h"

#include "common.h"
#include "parts.h"

namespace quarvex::python {

namespace {

// The tables' texts are Latin-1 (with non-breaking spaces): as a str, the spaces plain.
py::str Latin1(const char* text) {
    std::string bytes(text);
    for (char& c : bytes) {
        if (c == '\xA0') c = ' ';
    }
    PyObject* decoded =
        PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

}  // namespace

void BindTables(py::module_& m) {
    m.def("_elements", [] {
        py::list list;
        for (int e = 1; e <= kElementCount; ++e) {
            const ElementEntry& element = ElementAt(e);
            list.append(py::make_tuple(e, element.symbol, element.mostAbundantMass,
                                       SinglePrecisionDecimal(element.averageMass)));
        }
        return list;
    });
    m.def("_isotopes", [] {
        py::dict table;
        for (int e = 1; e <= kElementCount; ++e) {
            const ElementEntry& element = ElementAt(e);
            py::list isotopes;
            for (int i = 0; i < element.isotopeCount; ++i) {
                isotopes.append(py::make_tuple(element.isotopes[i].mass,
                                               static_cast<double>(element.isotopes[i].abundance)));
            }
            table[py::str(element.symbol)] = isotopes;
        }
        return table;
    });
    m.def("_abbreviations", [] {
        py::list list;
        for (int i = 0; i < kAbbreviationCount; ++i) {
            const AbbreviationEntry& entry = kAbbreviationTable[i];
            const bool used = FindElement(entry.abbreviation) == 0 &&
                              FindAbbreviation(entry.abbreviation) == entry.formula;
            list.append(
                py::make_tuple(entry.abbreviation, entry.formula, Latin1(entry.description), used));
        }
        return list;
    });
}

}  // namespace quarvex::python
