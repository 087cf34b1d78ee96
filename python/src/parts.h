// SPDX-License-Identifier: MIT
// The parts of the extension module, each adding its functions and classes.
#pragma once

#include <pybind11/pybind11.h>

namespace quarvex::python {

void BindUnit(pybind11::module_& m);
void BindHighRes(pybind11::module_& m);
void BindFinder(pybind11::module_& m);
void BindSequence(pybind11::module_& m);
void BindTables(pybind11::module_& m);
void BindOutput(pybind11::module_& m);

}  // namespace quarvex::python
