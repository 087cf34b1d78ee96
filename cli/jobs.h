// SPDX-License-Identifier: MIT
// --jobs N: a run's items (formulas, m/z values) worked on by N threads, their text written in
// input order, byte for byte as one thread writes it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::cli {

// --jobs when it is not given: every core (std::thread::hardware_concurrency), at least 1.
int DefaultJobs();

// What a worker's item writes: its standard output and its standard error, as one thread
// would write them. Every mode writes an item's messages before its text, so standard error
// goes out first at each publication.
struct ItemText {
    std::string out;
    std::ostringstream err;
    std::vector<std::size_t> marks;  // where in `out` each formula's text starts (Mark)
};

// Items worked on by `jobs` threads and written in input order. An item is a chunk of up to
// kChunk formulas or values (fewer when standard input has no more waiting: ReadyToSubmit),
// so that threads meet once a chunk, not once a formula. Each worker has its own ItemText
// (Text(worker)), which the caller's per-worker state (a writer) writes into; an item's work
// runs on one worker and calls Mark(worker) before each formula, and Publish(worker) where one
// thread would flush a long listing and after a formula that wrote to standard error, so that
// the text goes out as it comes and standard error keeps its place among the pieces of
// standard output.
//
// Run() starts `produce` on a thread of its own (it may read standard input at its own pace):
// it calls `submit` for every item, in input order. The workers take the items in that order;
// at most kWindow items (kWindow x kChunk formulas) are in flight (submitted, not yet written), and
// a worker whose item is not the oldest one in flight waits while the item holds more than
// kHeldBytes of unwritten text, so memory stays bounded whatever the input. The calling thread
// writes each item's text through `emit` as soon as every item before it is written.
//
// Example: formulas A (slow), B, C on 2 workers: A on worker 0, B then C on worker 1; B and C
// finish first and wait; when A finishes, A, B and C are written in that order.
class OrderedJobs {
  public:
    // Returns what the run counts (false: the item failed).
    using Work = std::function<bool(int worker)>;
    using Submit = std::function<void(Work work)>;
    // Called with an item's messages (`out` empty) or a piece of its text (`err` empty); the
    // writer checks its buffer after each piece of text: a piece ends where one thread checks
    // (at a formula's start or end, or where a long listing is flushed).
    using Emit = std::function<void(std::string_view err, std::string_view out)>;

    static constexpr std::size_t kChunk = 64;
    static constexpr std::size_t kWindow = 32;
    static constexpr std::size_t kHeldBytes = std::size_t{16} << 20;

    explicit OrderedJobs(int jobs);
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    int Jobs() const { return static_cast<int>(m_texts.size()); }
    ItemText& Text(int worker) { return *m_texts[static_cast<std::size_t>(worker)]; }
    // On the worker's thread, inside its item's work: a formula starts. The writer then writes
    // out its text at the formula's start, as one thread checks its buffer after every formula.
    void Mark(int worker) { Text(worker).marks.push_back(Text(worker).out.size()); }
    // On the worker's thread, inside its item's work: hands what Text(worker) holds to the
    // writer and empties it.
    void Publish(int worker);
    // Publish when the formula since Mark wrote to standard error.
    void PublishMessages(int worker) {
        if (Text(worker).err.tellp() > 0) Publish(worker);
    }
    // True when every item's work returned true.
    bool Run(const std::function<void(const Submit& submit)>& produce, const Emit& emit);

  private:
    // What a worker handed over: the messages belong to the last formula begun in `out`.
    struct Piece {
        std::string err;
        std::string out;
        std::vector<std::size_t> marks;
    };
    struct Item {
        Work work;
        std::deque<Piece> pieces;  // in order
        std::size_t nHeld = 0;
        bool bDone = false;
    };

    void RunWorker(int worker);
    void Hand(int worker, std::unique_lock<std::mutex>& lock, bool last);

    std::vector<std::unique_ptr<ItemText>> m_texts;
    std::vector<std::size_t> m_nCurrent;  // each worker's item, by its number

    std::mutex m_mutex;
    std::condition_variable m_changed;  // any change: workers, producer and writer wait on it
    std::deque<Item> m_items;           // the items in flight, from number m_nFirst
    std::size_t m_nFirst = 0;
    std::size_t m_nNext = 0;  // the next item a worker takes
    bool m_bProduced = false;
    bool m_bAll = true;
};

// Undoes `in`'s tie for a run of OrderedJobs that reads it. std::cin is tied to std::cout, so
// every read flushes std::cout first; the producer reads on a thread of its own while the
// writer writes std::cout, and such a flush in the middle of a write loses or doubles bytes.
// Standard error stays tied to standard output, so that the writer's messages still find
// standard output written up to their place. The tie is restored when the run is over.
class UntiedInput {
  public:
    explicit UntiedInput(std::istream& in) : m_in(in), m_pTie(in.tie(nullptr)) {}
    ~UntiedInput() { m_in.tie(m_pTie); }
    UntiedInput(const UntiedInput&) = delete;
    UntiedInput& operator=(const UntiedInput&) = delete;

  private:
    std::istream& m_in;
    std::ostream* m_pTie;
};

// True when a chunk of `size` items goes to the workers now: it has kChunk, or its items come
// from `in` (`reading`) and no more input is waiting there, so that the next read may wait for
// the user (a pipe fed by hand gets its answers as it goes).
inline bool ChunkReady(std::size_t size, bool reading, std::istream& in) {
    return size >= OrderedJobs::kChunk || (reading && in.rdbuf()->in_avail() <= 0);
}

}  // namespace quarvex::cli
