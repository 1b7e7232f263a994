#include "compare/ordered_compare.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <system_error>
#include <unordered_map>

#include "compare/system/native_fs.h"

namespace mirvel {
namespace {

constexpr std::size_t kWindow = 4096;         // pairs listed ahead of the run
constexpr std::uint64_t kSerialPairs = 16;    // waiting pairs before the workers start
constexpr unsigned kMostJobs = 32;
// Reads a local disk or SSD serves well in flight, however few the cores: a
// read from the device waits on it, not on a processor.
constexpr unsigned kDeviceJobs = 16;
// On a network file system, where every open waits for the server: reads in
// flight, not cores, set the pace.
constexpr unsigned kNetworkJobs = 64;
// Open files beside the pairs: the standard streams, the list and its
// second handle, the list's folder, a directory being listed, the folders
// shared with pairs still waiting, and spare.
constexpr unsigned kOtherFiles = 12;
// Each thread's while it opens a pair: the two files and their two folders.
constexpr unsigned kFilesEach = 4;
constexpr std::uint64_t kRangeSize = std::uint64_t{16} << 20;
constexpr std::uint64_t kSplitAbove = std::uint64_t{32} << 20;  // a file read in ranges
constexpr std::uint64_t kAdviseAbove = std::uint64_t{1} << 20;  // read-ahead advice pays
constexpr std::size_t kSmallRead = std::size_t{64} << 10;       // every thread's own buffers
constexpr std::size_t kPoolBuffers = 16;      // pairs of kReadSize: 32 MiB at most
constexpr int kSpins = 64;                    // tries for a pair before a worker sleeps
// Pairs waiting untaken before sleeping workers are woken: all at once, for
// a batch, not one for each pair added.
constexpr std::uint64_t kWakeBatch = 64;
constexpr auto kPulseEvery = std::chrono::milliseconds(20);

// Whether a big pair is read faster in ranges by several workers than in
// order: when it is mostly in memory. From the disk, one reader in order,
// with the kernel's read-ahead, was as fast here. Where the system cannot
// tell, the device decides: there are workers only when it serves parallel
// reads well.
bool RangesPay(const OpenPair& pair) { return pair.Cached() != native::InMemory::kNo; }

// How many workers to start for jobs: each holds a pair of files and their
// folders open, as does the owner's thread, and all must fit under the open
// files limit.
unsigned WorkersFor(unsigned jobs) {
  const unsigned limit = native::OpenFilesLimit();
  const unsigned threads = limit > kOtherFiles ? (limit - kOtherFiles) / kFilesEach : 0;
  return jobs > 1 && threads > 1 ? std::min(jobs, threads - 1) : 0;
}

// How many pairs may hold their folders' handles until their lookup: what
// the open files limit leaves beside the workers' files, two a pair, up to
// 256.
std::uint64_t HeldBound(unsigned workers) {
  const std::uint64_t limit = native::OpenFilesLimit();
  const std::uint64_t used = kOtherFiles + std::uint64_t{kFilesEach} * (workers + 1);
  return limit > used ? std::min<std::uint64_t>((limit - used) / 4, 256) : 0;
}

// The folder path lies in: last, when path lies there too, else a new one,
// which becomes last; none for no path (a pair hashed has one file).
std::shared_ptr<const native::Folder> SameFolder(std::shared_ptr<const native::Folder>& last,
                                                 const std::string& path) {
  if (path.empty()) return nullptr;
  const std::string_view folder = native::Folder::Of(path);
  if (last == nullptr || last->Path() != folder) last = std::make_shared<native::Folder>(folder);
  return last;
}

// A pair that could not get the memory its comparison needs.
FileComparison NoMemory() {
  return {Comparison::kUnreadable, Side::kControl, std::make_error_code(std::errc::not_enough_memory)};
}

// Whether the files of a and b lie in the same two folders.
bool SameFolders(const PairPaths& a, const PairPaths& b) {
  using native::Folder;
  return Folder::Of(a.control) == Folder::Of(b.control) &&
         Folder::Of(a.controlled) == Folder::Of(b.controlled);
}

}  // namespace

unsigned AutomaticJobs(const std::string& control, const std::string& controlled) {
  if (native::OnSpinningDisk(control) || native::OnSpinningDisk(controlled)) return 1;
  if (native::OnNetworkFileSystem(control) || native::OnNetworkFileSystem(controlled)) {
    return kNetworkJobs;
  }
  return std::clamp(native::UsableProcessors(), kDeviceJobs, kMostJobs);
}

OrderedComparison::OrderedComparison(unsigned jobs, bool keep_going, DigestMaker digests)
    : workers_(WorkersFor(jobs)),
      keep_going_(keep_going),
      digests_(digests),
      ring_(kWindow),
      held_bound_(HeldBound(workers_)),
      own_small_(kSmallRead) {
  pool_.resize(std::min<std::size_t>(kPoolBuffers, workers_ + 1));  // allocated on first use
}

OrderedComparison::~OrderedComparison() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool OrderedComparison::Full() {
  const std::uint64_t held = added_.load(std::memory_order_relaxed) - head_;
  if (held >= kWindow) filling_ = false;
  if (held <= kWindow / 2) filling_ = true;
  return !filling_;
}

void OrderedComparison::Add(PairPaths paths) {
  const std::uint64_t index = added_.load(std::memory_order_relaxed);
  Slot& slot = At(index);
  slot.control_folder = SameFolder(control_folder_, paths.control);
  slot.controlled_folder = SameFolder(controlled_folder_, paths.controlled);
  slot.paths = std::move(paths);
  slot.index = index;
  slot.done.store(false, std::memory_order_relaxed);
  slot.handles[0].reset();
  slot.handles[1].reset();
  slot.confirmed = false;
  slot.moved = false;
  slot.holds_folders = false;
  slot.ranges = 1;
  slot.next_range = 1;
  slot.ranges_done = 0;
  slot.results.clear();
  slot.first_unequal_range.store(UINT64_MAX, std::memory_order_relaxed);
  slot.compared.store(0, std::memory_order_relaxed);
  added_.store(index + 1);  // publishes the slot
  if (workers_ > 0 && !started_.load() && index + 1 - next_claim_.load() > kSerialPairs) {
    std::lock_guard lock(mutex_);
    StartWorkers();
  }
  if (index + 1 - std::max(next_claim_.load(), woken_at_) >= kWakeBatch) WakeWorkers();
}

// Wakes the sleeping workers, if any, for the pairs waiting untaken.
void OrderedComparison::WakeWorkers() {
  if (idle_.load() == 0) return;
  woken_at_ = added_.load(std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  work_.notify_all();
}

// Whether work on range of slot is wasted: the run stops before it.
bool OrderedComparison::Wasted(const Slot& slot, std::uint64_t range) const {
  return stop_.load(std::memory_order_relaxed) ||
         slot.index > first_unequal_.load(std::memory_order_relaxed) ||
         range > slot.first_unequal_range.load(std::memory_order_relaxed);
}

// Takes the next pair no one has taken, in list order, when it is only's or
// only is kAny. Never a pair past one known not to be equal.
OrderedComparison::Job OrderedComparison::Claim(std::uint64_t only) {
  std::uint64_t next = next_claim_.load();
  for (;;) {
    if (stop_ || next >= added_.load() || next > first_unequal_.load()) return {};
    if (only != kAny && next != only) return {};
    if (next_claim_.compare_exchange_weak(next, next + 1)) return {&At(next), 0};
  }
}

// Under the mutex: a range of the first pair in list order that has ranges
// no one has taken, when it is only's or only is kAny.
OrderedComparison::Job OrderedComparison::NextRange(std::uint64_t only) {
  Slot* split = nullptr;
  for (Slot* slot : split_) {
    if (!split || slot->index < split->index) split = slot;
  }
  if (!split || (only != kAny && split->index != only)) return {};
  const Job job{split, split->next_range++};
  if (split->next_range == split->ranges) std::erase(split_, split);
  if (split_.empty()) any_split_ = false;
  return job;
}

OrderedComparison::Lease::Lease(OrderedComparison& owner, std::uint64_t bytes) : owner_(owner) {
  if (bytes < kSmallRead) return;
  {
    std::lock_guard lock(owner_.mutex_);
    if (!(pooled_ = !owner_.pool_.empty())) return;
    big_ = std::move(owner_.pool_.back());
    owner_.pool_.pop_back();
  }
  if (big_) return;
  try {
    big_ = std::make_unique<BufferPair>(kReadSize);
  } catch (const std::bad_alloc&) {
    // The small buffers serve, slower; the pool keeps its place.
  }
}

OrderedComparison::Lease::~Lease() {
  if (!pooled_) return;
  std::lock_guard lock(owner_.mutex_);
  owner_.pool_.push_back(std::move(big_));
}

FileComparison OrderedComparison::Hash(Slot& slot, const BufferPair& small,
                                       const std::function<void()>& pulse) {
  const bool checking = slot.paths.expected.has_value();
  OpenFile file;
  const auto known =
      checking ? file.Open(slot.paths.controlled, Side::kControlled, false,
                           slot.controlled_folder.get())
               : file.Open(slot.paths.control, Side::kControl, slot.paths.listed,
                           slot.control_folder.get());
  NoteHandles(slot);
  if (known) return *known;
  if (file.Length() > kAdviseAbove) file.AdviseSequential();
  const Lease lease(*this, file.Length());
  const std::span<char> buffer = lease.PooledElse(small).Buffers().mine;
  FileComparison outcome{Comparison::kUnreadable, Side::kControl, CompareError::kStopped};
  if (Wasted(slot, 0)) return outcome;
  const std::unique_ptr<FileDigest> digest = digests_();
  outcome = file.Hash(*digest, buffer.first(buffer.size() - 1), [&](std::uint64_t hashed) {
    slot.compared.fetch_add(hashed, std::memory_order_relaxed);
    if (pulse) pulse();
    return !Wasted(slot, 0);
  });
  if (outcome.result == Comparison::kEqual) {
    slot.digest = digest->Finish();
    if (checking && slot.digest != *slot.paths.expected) {
      outcome.result = Comparison::kDifferent;
      outcome.difference.kind = Difference::Kind::kDigest;
    }
  }
  return outcome;
}

// Does job; a job that cannot get the memory it needs ends its pair as not
// readable, so that no exception leaves a worker and no pair is left undone.
void OrderedComparison::RunJob(Job job, const BufferPair& small, const std::function<void()>& pulse) {
  FileComparison outcome;
  try {
    outcome = Compare(job, small, pulse);
  } catch (const std::bad_alloc&) {
    outcome = NoMemory();
  }
  Finish(*job.slot, job.range, outcome);
}

std::optional<FileComparison> OrderedComparison::Open(Slot& slot, bool may_split) {
  auto pair = std::make_unique<OpenPair>();
  const auto known = pair->Open(slot.paths.control, slot.paths.controlled, slot.paths.listed,
                                slot.control_folder.get(), slot.controlled_folder.get());
  NoteHandles(slot);
  if (known) return known;
  // Asked before the read-ahead advice: the probe advises against it.
  const bool split =
      may_split && workers_ > 0 && pair->Length() > kSplitAbove && RangesPay(*pair);
  if (pair->Length() > kAdviseAbove) pair->AdviseSequential();
  slot.pair = std::move(pair);
  if (split) {
    const std::uint64_t ranges = (slot.pair->Length() + kRangeSize - 1) / kRangeSize;
    std::lock_guard lock(mutex_);
    // What may fail for want of memory comes first: the pair stays whole.
    slot.results.resize(ranges);
    split_.push_back(&slot);
    slot.ranges = ranges;
    any_split_ = true;
    StartWorkers();
    work_.notify_all();
  }
  return std::nullopt;
}

// The outcome of job's range.
FileComparison OrderedComparison::Compare(Job job, const BufferPair& small,
                                          const std::function<void()>& pulse) {
  Slot& slot = *job.slot;
  if (digests_) return Hash(slot, small, pulse);
  // A pair left open by Confirm is not opened again.
  if (job.range == 0 && !slot.pair) {
    if (const auto known = Open(slot, true)) return *known;
  }

  // Fixed once the first range has run, or published under the mutex.
  const std::uint64_t length = slot.pair->Length();
  const std::uint64_t ranges = slot.ranges;
  const std::uint64_t begin = ranges > 1 ? job.range * kRangeSize : 0;
  const std::uint64_t end = ranges > 1 ? std::min(length, begin + kRangeSize) : length;
  const Lease lease(*this, end - begin);
  if (Wasted(slot, job.range)) {
    return {Comparison::kUnreadable, Side::kControl, CompareError::kStopped};
  }
  return slot.pair->Compare(begin, end, lease.PooledElse(small).Buffers(), [&](std::uint64_t compared) {
    slot.compared.fetch_add(compared, std::memory_order_relaxed);
    if (pulse) pulse();
    return !Wasted(slot, job.range);
  });
}

// Records a range's outcome. A pair in ranges takes that of its first range
// in file order that is not equal, once every range is done.
void OrderedComparison::Finish(Slot& slot, std::uint64_t range, FileComparison outcome) {
  if (slot.ranges == 1) {
    slot.outcome = outcome;
    slot.pair.reset();
    return Done(slot);
  }
  std::unique_lock lock(mutex_);
  slot.results[range] = outcome;
  if (outcome.result != Comparison::kEqual) {
    std::uint64_t first = slot.first_unequal_range.load();
    while (range < first && !slot.first_unequal_range.compare_exchange_weak(first, range)) {
    }
  }
  if (++slot.ranges_done < slot.ranges) return;
  const auto unequal = std::find_if(slot.results.begin(), slot.results.end(),
                                    [](const auto& r) { return r.result != Comparison::kEqual; });
  slot.outcome = unequal == slot.results.end() ? FileComparison{Comparison::kEqual, {}, {}} : *unequal;
  lock.unlock();
  slot.pair.reset();
  Done(slot);
}

// Publishes the slot's outcome; the slot may be reused at once after.
void OrderedComparison::Done(Slot& slot) {
  const std::uint64_t index = slot.index;
  if (slot.outcome.result != Comparison::kEqual && !keep_going_) {
    std::uint64_t first = first_unequal_.load();
    while (index < first && !first_unequal_.compare_exchange_weak(first, index)) {
    }
  }
  slot.done.store(true);
  if (waiting_for_.load() == index) {
    std::lock_guard lock(mutex_);
    head_done_.notify_one();
  }
}

bool OrderedComparison::WaitFor(std::uint64_t index, const std::function<void()>& pulse) {
  Slot& slot = At(index);
  // Fewer than a batch may wait: the owner adds no more while it waits here.
  if (next_claim_.load() < added_.load() && woken_at_ != added_.load()) WakeWorkers();
  int spins = 0;
  while (!slot.done.load()) {
    // A worker may still write the slot: it is left to the destructor.
    if (stop_.load()) return false;
    if (const Job job = Claim(index)) {
      RunJob(job, own_small_, pulse);
      continue;
    }
    // A worker has the head: it is often done within a few yields, sooner
    // than a sleep and a wake-up for each pair.
    if (spins < kSpins && !any_split_.load()) {
      ++spins;
      std::this_thread::yield();
      continue;
    }
    std::unique_lock lock(mutex_);
    if (const Job job = NextRange(index)) {
      lock.unlock();
      RunJob(job, own_small_, pulse);
      continue;
    }
    waiting_for_ = index;
    const bool done = head_done_.wait_for(lock, kPulseEvery, [&] { return slot.done.load(); });
    waiting_for_ = UINT64_MAX;
    lock.unlock();
    if (!done && pulse) pulse();
  }
  return true;
}

void OrderedComparison::NoteHandles(Slot& slot) {
  const native::Folder* folders[] = {slot.control_folder.get(), slot.controlled_folder.get()};
  for (int side = 0; side < 2; ++side) {
    native::FileId id;
    slot.handles[side].reset();
    if (folders[side] != nullptr && folders[side]->HandleId(id)) slot.handles[side] = id;
  }
  // A folder's handle is held while pairs in it wait to be opened and, up
  // to a bound, until their lookup: a file system that numbers a folder
  // only while it is held open (FUSE without use_ino, sshfs) would else
  // give it another identity by then.
  std::uint64_t held = held_folders_.load();
  while (held < held_bound_ && !held_folders_.compare_exchange_weak(held, held + 1)) {
  }
  slot.holds_folders = held < held_bound_;
  if (!slot.holds_folders) {
    slot.control_folder.reset();
    slot.controlled_folder.reset();
  }
}

void OrderedComparison::Confirm(const std::function<void()>& pulse) {
  Slot& head = At(head_);
  std::uint64_t end = head_ + 1;  // of the pairs the lookups serve
  const auto known_unequal = [this](const Slot& slot) {
    return !keep_going_ && slot.outcome.result != Comparison::kEqual;
  };
  // Files opened by their full paths need no lookup, nor one ahead.
  const bool handles = head.handles[0] || head.handles[1];
  if (handles && !known_unequal(head)) {
    for (; end < added_.load(std::memory_order_relaxed) && SameFolders(At(end).paths, head.paths);
         ++end) {
      Slot& next = At(end);
      if (!next.done.load() && !CompareAhead(next, pulse)) break;
      if (known_unequal(next)) {
        ++end;  // none after it is started
        break;
      }
    }
  }
  // And the pairs after those already done in other folders beside the
  // head's: the folder that holds them all is looked up once for them.
  const auto beside = [&head](const Slot& slot) {
    const auto above = [](const std::string& path) {
      return native::Folder::Of(native::Folder::Of(path));
    };
    return above(slot.paths.control) == above(head.paths.control) &&
           above(slot.paths.controlled) == above(head.paths.controlled);
  };
  if (handles && !known_unequal(At(end - 1))) {
    while (end < added_.load(std::memory_order_relaxed) && At(end).done.load() && beside(At(end))) {
      if (known_unequal(At(end++))) break;
    }
  }
  for (int side = 0; side < 2; ++side) {
    const auto path_of = [side](const Slot& slot) -> const std::string& {
      return side == 0 ? slot.paths.control : slot.paths.controlled;
    };
    std::unordered_map<std::string, std::size_t> index;  // of each folder in folders
    std::vector<std::string> folders;
    for (std::uint64_t at = head_; at < end; ++at) {
      if (!At(at).handles[side]) continue;
      std::string folder(native::Folder::Of(path_of(At(at))));
      if (index.emplace(folder, folders.size()).second) folders.push_back(std::move(folder));
    }
    const std::vector<std::optional<native::FileId>> now = native::IdentifyInFolder(folders);
    for (std::uint64_t at = head_; at < end; ++at) {
      Slot& slot = At(at);
      if (!slot.handles[side]) continue;
      const std::size_t folder = index.at(std::string(native::Folder::Of(path_of(slot))));
      slot.moved = slot.moved || now[folder] != slot.handles[side];
    }
  }
  for (std::uint64_t at = head_; at < end; ++at) {
    Slot& slot = At(at);
    slot.confirmed = true;
    if (slot.holds_folders) {
      slot.control_folder.reset();
      slot.controlled_folder.reset();
      slot.holds_folders = false;
      held_folders_.fetch_sub(1);
    }
  }
}

bool OrderedComparison::CompareAhead(Slot& slot, const std::function<void()>& pulse) {
  // Only without workers: the owner's thread would else wait on theirs.
  if (started_.load() || digests_) return false;
  const Job job = Claim(slot.index);
  if (!job) return false;
  std::optional<FileComparison> known;
  try {
    known = Open(slot, false);
  } catch (const std::bad_alloc&) {
    known = NoMemory();
  }
  if (known) {
    Finish(slot, 0, *known);
  } else if (slot.pair->Length() < kSmallRead) {
    RunJob(job, own_small_, pulse);
  } else {
    std::lock_guard lock(mutex_);
    slot.next_range = 0;  // its one range, for whoever takes it next
    split_.push_back(&slot);
    any_split_ = true;
    return false;
  }
  return true;
}

FileComparison OrderedComparison::ByFullPaths(Slot& slot, const std::function<void()>& pulse) {
  slot.compared.store(0, std::memory_order_relaxed);
  if (digests_) return Hash(slot, own_small_, pulse);  // its folders are gone: opened by paths
  OpenPair pair;
  if (const auto known = pair.Open(slot.paths.control, slot.paths.controlled, slot.paths.listed)) {
    return *known;
  }
  const Lease lease(*this, pair.Length());
  return pair.Compare(0, pair.Length(), lease.PooledElse(own_small_).Buffers(), [&](std::uint64_t compared) {
    slot.compared.fetch_add(compared, std::memory_order_relaxed);
    if (pulse) pulse();
    return !stop_.load();
  });
}

FileComparison OrderedComparison::TakeHead(const std::function<void()>& pulse,
                                           Sha256Digest* digest) {
  Slot& head = At(head_);
  if (!WaitFor(head_, pulse)) {
    return {Comparison::kUnreadable, Side::kControl, CompareError::kStopped};
  }
  if (!head.confirmed) Confirm(pulse);
  const FileComparison outcome = head.moved ? ByFullPaths(head, pulse) : head.outcome;
  ++head_;
  if (digest != nullptr) *digest = head.digest;
  return outcome;
}

// Under the mutex: starts the workers, once; as many as the system allows.
void OrderedComparison::StartWorkers() {
  if (started_.exchange(true)) return;
  try {
    threads_.reserve(workers_);
    while (threads_.size() < workers_) threads_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
    // Fewer workers, for want of threads or memory; the owner's thread still
    // does every head pair.
  }
}

void OrderedComparison::Work() {
  std::unique_ptr<BufferPair> small;
  try {
    small = std::make_unique<BufferPair>(kSmallRead);
  } catch (const std::bad_alloc&) {
    return;  // one worker fewer
  }
  for (;;) {
    Job job;
    // A short spin first: the window is refilled in batches, soon.
    for (int spin = 0; !job && !any_split_.load() && spin < kSpins; ++spin) {
      if (!(job = Claim(kAny))) std::this_thread::yield();
    }
    if (!job) {
      std::unique_lock lock(mutex_);
      ++idle_;
      work_.wait(lock, [&] { return stop_ || (job = NextRange(kAny)) || (job = Claim(kAny)); });
      --idle_;
    }
    if (stop_) return;
    RunJob(job, *small, {});
  }
}

}  // namespace mirvel
