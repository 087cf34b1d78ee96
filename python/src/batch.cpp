// SPDX-License-Identifier: MIT
// The threads of a batch call.
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace quarvex::python {

std::size_t RunBatch(std::size_t count, int threads, bool stopAtFailure, Interrupts& interrupts,
                     const ItemWorkFactory& makeWork) {
    if (count == 0) return 0;
    const std::size_t chunk =
        std::clamp<std::size_t>(count / (static_cast<std::size_t>(threads) * 16), 1, 256);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunks));

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailure{count};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    std::exception_ptr failure;

    const auto run = [&] {
        try {
            const ItemWork work = makeWork();
            while (!interrupts.Stopped()) {
                const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= count || begin > firstFailure.load(std::memory_order_relaxed)) break;
                const std::size_t end = std::min(count, begin + chunk);
                for (std::size_t i = begin; i < end; ++i) {
                    if (!work(i) && stopAtFailure) {
                        std::size_t seen = firstFailure.load(std::memory_order_relaxed);
                        while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                        }
                    }
                    if (!interrupts.Poll()) break;
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
            interrupts.Stop();
        }
    };

    {
        py::gil_scoped_release release;
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) {
            try {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++running;
                }
                workers.emplace_back([&] {
                    run();
                    const std::lock_guard<std::mutex> lock(mutex);
                    --running;
                    finished.notify_all();
                });
            } catch (const std::system_error&) {  // no more threads to be had: fewer do it
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
                break;
            }
        }
        run();
        // The others' last chunks; Ctrl-C is still heard meanwhile.
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            interrupts.Poll();
            lock.lock();
        }
        lock.unlock();
        for (std::thread& worker : workers) worker.join();
    }
    if (failure) std::rethrow_exception(failure);
    return firstFailure.load();
}

TextItems::TextItems(py::handle items, std::string_view argument) {
    if (PyUnicode_Check(items.ptr())) {
        throw py::type_error(std::string(argument) +
                             " must be a sequence of str (a list, a numpy array...), not one str");
    }
    PyObject* tuple = PySequence_Tuple(items.ptr());
    if (tuple == nullptr) throw py::error_already_set();
    m_tuple = py::reinterpret_steal<py::tuple>(tuple);
    const std::size_t n = static_cast<std::size_t>(PyTuple_GET_SIZE(tuple));
    m_views.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        py::handle item = PyTuple_GET_ITEM(tuple, static_cast<Py_ssize_t>(i));
        if (!PyUnicode_Check(item.ptr())) TextView(item, ItemArgument(argument, i));  // throws
        m_views.push_back(TextView(item, argument));
    }
}

IonItems::IonItems(py::handle ion, std::size_t count, std::string_view argument) {
    if (ion.is_none()) return;
    if (PyUnicode_Check(ion.ptr())) {
        m_ions.emplace_back();
        ReadIon(ion, m_ions.back(), argument);
        m_index.assign(count, 0);
        return;
    }
    PyObject* tuple = PySequence_Tuple(ion.ptr());
    if (tuple == nullptr) throw py::error_already_set();
    const auto items = py::reinterpret_steal<py::tuple>(tuple);
    if (items.size() != count) {
        throw InputError(std::string(argument) + " has " + std::to_string(items.size()) +
                         " items for " + std::to_string(count) + " formulas");
    }
    std::unordered_map<std::string_view, int> known;
    m_index.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        py::handle item = items[i];
        // None, "" and NaN (an empty cell of a pandas column) stand for no ion.
        if (item.is_none() ||
            (PyFloat_Check(item.ptr()) && std::isnan(PyFloat_AS_DOUBLE(item.ptr())))) {
            continue;
        }
        if (!PyUnicode_Check(item.ptr())) TextView(item, ItemArgument(argument, i));  // throws
        const std::string_view text = TextView(item, argument);
        if (text.empty()) continue;
        const auto found = known.find(text);
        if (found != known.end()) {
            m_index[i] = found->second;
            continue;
        }
        m_ions.emplace_back();
        ReadIon(item, m_ions.back(), ItemArgument(argument, i));
        const int index = static_cast<int>(m_ions.size()) - 1;
        known.emplace(text, index);
        m_index[i] = index;
    }
    m_items = items;  // the views in `known` were only needed while reading
}

std::string ItemArgument(std::string_view argument, std::size_t index) {
    std::string text(argument);
    text += '[';
    text += std::to_string(index);
    text += ']';
    return text;
}

}  // namespace quarvex::python
