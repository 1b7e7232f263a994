#include "compare/ordered_compare.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "compare/native_fs.h"

namespace mirvel {
namespace {

constexpr std::size_t kWindow = 1024;         // pairs listed ahead of the run
constexpr std::uint64_t kSerialPairs = 16;    // waiting pairs before the workers start
constexpr unsigned kMostJobs = 32;
constexpr std::uint64_t kRangeSize = std::uint64_t{16} << 20;
constexpr std::uint64_t kSplitAbove = std::uint64_t{32} << 20;  // a file read in ranges
constexpr std::uint64_t kAdviseAbove = std::uint64_t{1} << 20;  // read-ahead advice pays
constexpr std::size_t kSmallRead = std::size_t{64} << 10;       // every thread's own buffers
constexpr std::size_t kPoolBuffers = 16;      // pairs of kReadSize: 32 MiB at most
constexpr auto kPulseEvery = std::chrono::milliseconds(20);

ReadBuffers Halves(char* bytes, std::size_t size) {
  return {{bytes, size + 1}, {bytes + size + 1, size + 1}};
}

}  // namespace

unsigned AutomaticJobs(const std::string& control, const std::string& controlled) {
  if (native::OnSpinningDisk(control) || native::OnSpinningDisk(controlled)) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(kMostJobs, 2 * cores);
}

struct OrderedComparison::Slot {
  PairPaths paths;
  std::uint64_t index = 0;
  bool done = false;
  std::unique_ptr<OpenPair> pair;  // from its opening until its last range is done
  std::uint64_t ranges = 1;
  std::uint64_t next_range = 1;
  std::uint64_t ranges_done = 0;
  std::vector<FileComparison> results;  // of each range, when there are several
  std::atomic<std::uint64_t> first_unequal_range{UINT64_MAX};
  std::atomic<std::uint64_t> compared{0};
  FileComparison outcome;
};

OrderedComparison::OrderedComparison(unsigned jobs)
    : workers_(jobs > 1 ? jobs : 0), own_small_(2 * (kSmallRead + 1)) {
  for (std::size_t i = 0; i < std::min<std::size_t>(kPoolBuffers, workers_ + 1); ++i) {
    pool_.push_back(nullptr);  // allocated on first use
  }
}

OrderedComparison::~OrderedComparison() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool OrderedComparison::Full() const {
  std::lock_guard lock(mutex_);
  return slots_.size() >= kWindow;
}

bool OrderedComparison::Empty() const {
  std::lock_guard lock(mutex_);
  return slots_.empty();
}

const PairPaths& OrderedComparison::Head() const {
  std::lock_guard lock(mutex_);
  return slots_.front()->paths;
}

std::uint64_t OrderedComparison::HeadCompared() const {
  std::lock_guard lock(mutex_);
  return slots_.front()->compared.load(std::memory_order_relaxed);
}

std::uint64_t OrderedComparison::Pending() const {
  return head_index_ + slots_.size() - next_claim_;
}

void OrderedComparison::Add(PairPaths paths) {
  auto slot = std::make_unique<Slot>();
  slot->paths = std::move(paths);
  std::lock_guard lock(mutex_);
  slot->index = head_index_ + slots_.size();
  slots_.push_back(std::move(slot));
  if (Pending() > kSerialPairs) StartWorkers();
  work_.notify_one();
}

// Whether work on range of slot is wasted: the run stops before it.
bool OrderedComparison::Past(const Slot& slot, std::uint64_t range) const {
  return stop_.load(std::memory_order_relaxed) ||
         slot.index > first_unequal_.load(std::memory_order_relaxed) ||
         range > slot.first_unequal_range.load(std::memory_order_relaxed);
}

// Under the lock: the next job in list order. Ranges of pairs already open
// come before pairs not yet taken. head_only keeps to the head pair.
OrderedComparison::Job OrderedComparison::NextJob(bool head_only) {
  if (stop_) return {};
  Slot* head = slots_.empty() ? nullptr : slots_.front().get();
  Slot* split = nullptr;
  for (Slot* slot : split_) {
    if (!split || slot->index < split->index) split = slot;
  }
  if (split && (!head_only || split == head)) {
    const Job job{split, split->next_range++};
    if (split->next_range == split->ranges) std::erase(split_, split);
    return job;
  }
  if (Pending() == 0 || next_claim_ > first_unequal_) return {};
  Slot& next = *slots_[next_claim_ - head_index_];
  if (head_only && &next != head) return {};
  ++next_claim_;
  return {&next, 0};
}

void OrderedComparison::Do(Job job, std::vector<char>& small, const std::function<void()>& pulse) {
  Slot& slot = *job.slot;
  if (job.range == 0) {
    auto pair = std::make_unique<OpenPair>();
    if (const auto known = pair->Open(slot.paths.control, slot.paths.controlled)) {
      std::unique_lock lock(mutex_);
      Finish(lock, slot, 0, *known);
      return;
    }
    if (pair->Length() > kAdviseAbove) pair->AdviseSequential();
    std::lock_guard lock(mutex_);
    slot.pair = std::move(pair);
    if (workers_ > 0 && slot.pair->Length() > kSplitAbove) {
      slot.ranges = (slot.pair->Length() + kRangeSize - 1) / kRangeSize;
      slot.results.resize(slot.ranges);
      split_.push_back(&slot);
      StartWorkers();
      work_.notify_all();
    }
  }

  const std::uint64_t length = slot.pair->Length();
  const std::uint64_t begin = slot.ranges > 1 ? job.range * kRangeSize : 0;
  const std::uint64_t end = slot.ranges > 1 ? std::min(length, begin + kRangeSize) : length;
  std::unique_ptr<char[]> big;
  if (end - begin >= kSmallRead) {
    std::lock_guard lock(mutex_);
    if (!pool_.empty()) {
      big = std::move(pool_.back());
      pool_.pop_back();
      if (!big) big = std::make_unique<char[]>(2 * (kReadSize + 1));
    }
  }
  const ReadBuffers buffers = big ? Halves(big.get(), kReadSize) : Halves(small.data(), kSmallRead);
  FileComparison outcome;
  if (Past(slot, job.range)) {
    outcome = {Comparison::kUnreadable, Side::kControl, CompareError::kStopped};
  } else {
    outcome = slot.pair->Compare(begin, end, buffers, [&](std::uint64_t compared) {
      slot.compared.fetch_add(compared, std::memory_order_relaxed);
      if (pulse) pulse();
      return !Past(slot, job.range);
    });
  }
  std::unique_lock lock(mutex_);
  if (big) pool_.push_back(std::move(big));
  Finish(lock, slot, job.range, outcome);
}

// Under the lock: records a range's outcome; the last range of a pair gives
// the pair's, that of its first range in file order that is not equal.
void OrderedComparison::Finish(std::unique_lock<std::mutex>& lock, Slot& slot, std::uint64_t range,
                               FileComparison outcome) {
  if (slot.ranges == 1) {
    slot.outcome = outcome;
  } else {
    slot.results[range] = outcome;
    if (outcome.result != Comparison::kEqual) {
      std::uint64_t first = slot.first_unequal_range.load();
      while (range < first && !slot.first_unequal_range.compare_exchange_weak(first, range)) {
      }
    }
  }
  if (++slot.ranges_done < slot.ranges) return;
  if (slot.ranges > 1) {
    const auto unequal = std::find_if(slot.results.begin(), slot.results.end(), [](const auto& r) {
      return r.result != Comparison::kEqual;
    });
    slot.outcome = unequal == slot.results.end() ? FileComparison{Comparison::kEqual, {}, {}} : *unequal;
  }
  slot.done = true;
  if (slot.outcome.result != Comparison::kEqual && slot.index < first_unequal_) {
    first_unequal_ = slot.index;
  }
  std::unique_ptr<OpenPair> closing = std::move(slot.pair);
  if (&slot == slots_.front().get()) head_.notify_one();
  lock.unlock();
}

FileComparison OrderedComparison::TakeHead(const std::function<void()>& pulse) {
  std::unique_lock lock(mutex_);
  Slot& head = *slots_.front();
  while (!head.done) {
    if (const Job job = NextJob(true)) {
      lock.unlock();
      Do(job, own_small_, pulse);
      lock.lock();
    } else if (!head_.wait_for(lock, kPulseEvery, [&] { return head.done; })) {
      lock.unlock();
      if (pulse) pulse();
      lock.lock();
    }
  }
  const FileComparison outcome = head.outcome;
  slots_.pop_front();
  ++head_index_;
  return outcome;
}

// Under the lock: starts the workers, once; as many as the system allows.
void OrderedComparison::StartWorkers() {
  if (!threads_.empty()) return;
  try {
    while (threads_.size() < workers_) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers; the caller's thread still does every head pair.
  }
}

void OrderedComparison::Work() {
  std::vector<char> small(2 * (kSmallRead + 1));
  std::unique_lock lock(mutex_);
  for (;;) {
    Job job;
    work_.wait(lock, [&] { return stop_ || (job = NextJob(false)); });
    if (stop_) return;
    lock.unlock();
    Do(job, small, {});
    lock.lock();
  }
}

}  // namespace mirvel
