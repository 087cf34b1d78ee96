// SPDX-License-Identifier: MIT
// Batch calls: one calculation per item on several threads, the GIL released, results in
// input order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "common.h"

namespace quarvex::python {

// What a thread runs for one item: true when the item succeeded. Each thread makes its own
// with the factory given to RunBatch, so that per-thread engine state (a UnitCalculator,
// which two threads may not share) lives in the callable.
using ItemWork = std::function<bool(std::size_t index)>;
using ItemWorkFactory = std::function<ItemWork()>;

// Runs the items 0..count-1 on `threads` threads, the calling thread one of them, with the
// GIL released. Items are handed out in order in chunks (about 16 per thread, 1 to 256
// items each), so that one slow item does not hold the others up. With `stopAtFailure` no
// chunk is started past the first failure found; every item before the returned index has
// then run and succeeded. Returns the first failing index, or `count`. Stops early when
// `interrupts` says so (Ctrl-C); the caller then throws with interrupts.ThrowIfInterrupted().
// A std::bad_alloc (or any exception) of a worker is rethrown here after every thread ended.
std::size_t RunBatch(std::size_t count, int threads, bool stopAtFailure, Interrupts& interrupts,
                     const ItemWorkFactory& makeWork);

// The items of a batch argument: any iterable of str (list, tuple, numpy array, pandas
// Series), kept alive while the views are used.
class TextItems {
  public:
    TextItems(py::handle items, std::string_view argument);
    std::size_t size() const { return m_views.size(); }
    std::string_view operator[](std::size_t i) const { return m_views[i]; }
    py::handle Object(std::size_t i) const { return PyTuple_GET_ITEM(m_tuple.ptr(), i); }

  private:
    py::tuple m_tuple;
    std::vector<std::string_view> m_views;
};

// The ion argument of a batch: None, one ion for every item ("[M+H]+"), or one per item
// (a list, a numpy array or a pandas column; None, "" or NaN there: the molecule). Each
// distinct text is read once.
class IonItems {
  public:
    IonItems(py::handle ion, std::size_t count, std::string_view argument);
    // The item's ion, or null for none.
    const Ion* operator[](std::size_t i) const {
        if (m_index.empty() || m_index[i] < 0) return nullptr;
        return &m_ions[static_cast<std::size_t>(m_index[i])];
    }
    bool Any() const { return !m_ions.empty(); }

  private:
    std::vector<Ion> m_ions;
    std::vector<int> m_index;  // per item, into m_ions; -1 for none
    py::object m_items;
};

// "formulas[3]"
std::string ItemArgument(std::string_view argument, std::size_t index);

}  // namespace quarvex::python
