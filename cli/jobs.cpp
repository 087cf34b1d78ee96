// SPDX-License-Identifier: MIT
#include "cli/jobs.h"

#include <algorithm>
#include <thread>

namespace quarvex::cli {

int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

OrderedJobs::OrderedJobs(int jobs) {
    for (int i = 0; i < std::max(jobs, 1); ++i) m_texts.push_back(std::make_unique<ItemText>());
    m_nCurrent.assign(m_texts.size(), 0);
}

void OrderedJobs::Publish(int worker) {
    std::unique_lock lock(m_mutex);
    Hand(worker, lock, false);
}

// Moves the worker's text to its item's pieces. Unless it is the item's last, a worker whose
// item is not the oldest in flight then waits while the item holds too much.
void OrderedJobs::Hand(int worker, std::unique_lock<std::mutex>& lock, bool last) {
    ItemText& text = Text(worker);
    const std::size_t number = m_nCurrent[static_cast<std::size_t>(worker)];
    Item& item = m_items[number - m_nFirst];
    std::string err = text.err.str();
    if (!err.empty() || !text.out.empty() || !text.marks.empty()) {
        item.nHeld += err.size() + text.out.size();
        item.pieces.push_back(Piece{std::move(err), std::move(text.out), std::move(text.marks)});
        text.out = std::string();
        text.marks.clear();
        text.err.str(std::string());
        m_changed.notify_all();
    }
    if (last) return;
    m_changed.wait(lock, [&] { return number == m_nFirst || item.nHeld <= kHeldBytes; });
}

void OrderedJobs::RunWorker(int worker) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_nNext < m_nFirst + m_items.size() || m_bProduced; });
        if (m_nNext >= m_nFirst + m_items.size()) return;  // produced, and every item taken
        const std::size_t number = m_nNext++;
        m_nCurrent[static_cast<std::size_t>(worker)] = number;
        const OrderedJobs::Work work = std::move(m_items[number - m_nFirst].work);
        lock.unlock();
        const bool ok = work(worker);
        lock.lock();
        Hand(worker, lock, true);
        m_items[number - m_nFirst].bDone = true;
        m_bAll = m_bAll && ok;
        m_changed.notify_all();
    }
}

bool OrderedJobs::Run(const std::function<void(const Submit& submit)>& produce, const Emit& emit) {
    std::vector<std::thread> workers;
    for (int i = 0; i < Jobs(); ++i) workers.emplace_back([this, i] { RunWorker(i); });
    std::thread producer([&] {
        produce([this](OrderedJobs::Work work) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_items.size() < kWindow; });
            m_items.emplace_back();
            m_items.back().work = std::move(work);
            m_changed.notify_all();
        });
        std::lock_guard lock(m_mutex);
        m_bProduced = true;
        m_changed.notify_all();
    });
    // The writer: the oldest item's pieces as they come, then the next item's.
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] {
            return (!m_items.empty() &&
                    (!m_items.front().pieces.empty() || m_items.front().bDone)) ||
                   (m_items.empty() && m_bProduced);
        });
        if (m_items.empty()) break;
        Item& head = m_items.front();
        std::deque<Piece> pieces;
        pieces.swap(head.pieces);
        head.nHeld = 0;
        if (head.bDone) {
            m_items.pop_front();
            ++m_nFirst;
        }
        m_changed.notify_all();
        lock.unlock();
        for (const Piece& piece : pieces) {
            // The earlier formulas' text, a formula at a time, then the last one's messages and
            // its text.
            const std::string_view out = piece.out;
            std::size_t at = 0;
            for (const std::size_t mark : piece.marks) {
                if (mark > at) emit({}, out.substr(at, mark - at));
                at = mark;
            }
            if (!piece.err.empty()) emit(piece.err, {});
            emit({}, out.substr(at));
        }
        lock.lock();
    }
    lock.unlock();
    producer.join();
    for (std::thread& worker : workers) worker.join();
    return m_bAll;
}

}  // namespace quarvex::cli
