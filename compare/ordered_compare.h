// Pairs of files compared by a pool of workers, their outcomes taken back
// strictly in list order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compare/file_compare.h"

namespace mirvel {

struct PairPaths {
  std::string control;
  std::string controlled;
  std::string relative;  // what the run shows for the pair
  // When files are hashed: the digest the controlled file must have; without
  // it the control file is hashed.
  std::optional<Sha256Digest> expected;
  // The listing has just seen the control file as a regular file, so it is
  // opened without looking first; a path named by the caller is looked at.
  bool listed = true;
};

// How many files are read at once when the caller does not say: one on a
// spinning disk, where parallel reads cost seeks; 64 on a network file
// system, where each open waits for the server; else one per core, at
// least 16, the reads a local disk serves well in flight, and at most 32.
unsigned AutomaticJobs(const std::string& control, const std::string& controlled);

// A window of pairs ahead of the caller. With jobs 1 every pair is compared
// on the caller's thread, in order, while it waits for it. With more, jobs
// workers (fewer when the open files limit cannot hold two files for each
// and for the caller's thread, beside a few others) take pairs in list
// order as they are added, and big files in ranges; the workers start only once enough pairs wait, or a big file is
// met, so a small tree pays for no pool. Unless keep_going, work past a pair
// known not to be equal is never started; what runs stops when this object
// goes. With digests each pair's one file is hashed instead, by the same
// readers, whole: a controlled file checked against its expected digest
// (kDifferent when it has another), or a control file, whose digest
// TakeHead gives.
class OrderedComparison {
 public:
  explicit OrderedComparison(unsigned jobs, bool keep_going = false, DigestMaker digests = nullptr);
  OrderedComparison(const OrderedComparison&) = delete;
  OrderedComparison& operator=(const OrderedComparison&) = delete;
  // Stops all work, closes every file and joins the workers.
  ~OrderedComparison();

  // Whether the window wants no pair now: once full it takes more only when
  // half empty, so the workers find batches. Called only from the owner's
  // thread, as are the rest.
  bool Full();
  bool Empty() const { return head_ == added_.load(std::memory_order_relaxed); }
  void Add(PairPaths pair);
  // The first pair of the window, whose outcome TakeHead waits for.
  const PairPaths& Head() { return At(head_).paths; }
  // Bytes of each file of the head pair compared so far, for progress.
  std::uint64_t HeadCompared() { return At(head_).compared.load(std::memory_order_relaxed); }
  // Waits for the head pair's outcome and takes the pair off the window.
  // Meanwhile the caller's thread works on the head pair when no worker
  // has, and runs pulse between its reads or, waiting, every few ms. A
  // control file's digest, once hashed, goes to digest when given.
  //
  // A file opened through a handle on its folder counts only once a lookup
  // of the folder's path, after the file's last read, finds the handle's
  // folder there (device and inode): one lookup serves the head and the
  // pairs after it in the same folders that are done, or small and done
  // first (unless one is known not to be equal first), and the folder above
  // serves those done in folders beside. Where a lookup finds another folder, or
  // none, the pair is compared once more by its full paths, on the caller's
  // thread, and that outcome stands.
  FileComparison TakeHead(const std::function<void()>& pulse, Sha256Digest* digest = nullptr);
  // Ends all work soon: no pair is started, reads part way give up, and
  // TakeHead returns at once, with kStopped for a head pair not done. The
  // window takes nothing more after.
  void Stop() { stop_ = true; }

 private:
  struct Slot {
    PairPaths paths;
    std::uint64_t index = 0;
    std::atomic<bool> done{false};
    FileComparison outcome;          // once done
    // The folders the pair's files lie in, shared with the pairs beside it
    // in the same folders, until the pair is open, or held until its lookup.
    std::shared_ptr<const native::Folder> control_folder;
    std::shared_ptr<const native::Folder> controlled_folder;
    // Who the folders the files were opened through are, the control file's
    // first; none for a file opened by its full path.
    std::optional<native::FileId> handles[2];
    bool confirmed = false;  // a lookup after its reads found each handle's folder at its path
    bool moved = false;      // one found another folder there, or none
    bool holds_folders = false;  // its folders kept from its opening until its lookup
    std::unique_ptr<OpenPair> pair;  // from its opening until its last range is done
    // Under the mutex, for a pair compared in ranges:
    std::uint64_t ranges = 1;
    std::uint64_t next_range = 1;
    std::uint64_t ranges_done = 0;
    std::vector<FileComparison> results;
    std::atomic<std::uint64_t> first_unequal_range{UINT64_MAX};
    std::atomic<std::uint64_t> compared{0};
    Sha256Digest digest{};  // of the hashed file, once done
  };
  struct Job {
    Slot* slot = nullptr;
    std::uint64_t range = 0;  // the first range also opens the pair
    explicit operator bool() const { return slot != nullptr; }
  };

  static constexpr std::uint64_t kAny = UINT64_MAX;
  Slot& At(std::uint64_t index) { return ring_[index % ring_.size()]; }
  // A job of the pair at only, or of any pair with kAny.
  Job Claim(std::uint64_t only);
  Job NextRange(std::uint64_t only);
  // The owner's thread: works on the pair at index, or waits for it, until
  // it is done; false when the comparison was stopped first.
  bool WaitFor(std::uint64_t index, const std::function<void()>& pulse);
  // Notes through which folders slot's files were opened, and keeps them
  // until its lookup while the bound allows.
  void NoteHandles(Slot& slot);
  // Confirms the head's folders by one lookup each, for the head and the
  // pairs after it in the same folders that are done, or small and done
  // first, and those already done in folders beside them.
  void Confirm(const std::function<void()>& pulse);
  // The head compared again by its full paths, whole, on the owner's thread.
  FileComparison ByFullPaths(Slot& slot, const std::function<void()>& pulse);
  void RunJob(Job job, const BufferPair& small, const std::function<void()>& pulse);
  // Opens slot's pair for its comparison: its outcome when known without
  // reading. With may_split a big pair read fast in ranges is split.
  std::optional<FileComparison> Open(Slot& slot, bool may_split);
  // Confirm's look ahead, on the owner's thread without workers: compares
  // slot's pair when it is small, read at once; a big one is left open for
  // its own turn, when its reads show as the head's. Whether slot is done.
  bool CompareAhead(Slot& slot, const std::function<void()>& pulse);
  FileComparison Compare(Job job, const BufferPair& small, const std::function<void()>& pulse);
  FileComparison Hash(Slot& slot, const BufferPair& small, const std::function<void()>& pulse);
  // A pair of kReadSize buffers from the pool for a read of bytes, given back
  // when the lease ends, whatever the read ends in: the pool never grows. It
  // holds none when small buffers serve, or the pool or the memory is short.
  class Lease {
   public:
    Lease(OrderedComparison& owner, std::uint64_t bytes);
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    const BufferPair& PooledElse(const BufferPair& small) const { return big_ ? *big_ : small; }

   private:
    OrderedComparison& owner_;
    bool pooled_ = false;
    std::unique_ptr<BufferPair> big_;
  };
  void Finish(Slot& slot, std::uint64_t range, FileComparison outcome);
  void Done(Slot& slot);
  bool Wasted(const Slot& slot, std::uint64_t range) const;
  void StartWorkers();
  void WakeWorkers();
  void Work();

  const unsigned workers_;
  const bool keep_going_;
  const DigestMaker digests_;
  std::vector<Slot> ring_;               // the window, by list position
  std::uint64_t head_ = 0;               // list position of the head pair
  std::atomic<std::uint64_t> added_{0};  // pairs put in the window so far
  std::atomic<std::uint64_t> next_claim_{0};              // the first pair no one has taken
  std::atomic<std::uint64_t> first_unequal_{UINT64_MAX};  // position known not equal
  std::atomic<std::uint64_t> waiting_for_{UINT64_MAX};    // the pair the owner sleeps on
  std::atomic<bool> stop_{false};
  std::atomic<bool> any_split_{false};
  std::atomic<bool> started_{false};     // the workers were started
  std::atomic<unsigned> idle_{0};        // workers asleep
  const std::uint64_t held_bound_;       // pairs that may hold their folders until their lookup
  std::atomic<std::uint64_t> held_folders_{0};  // pairs that do
  bool filling_ = true;                  // the window takes pairs until full
  std::uint64_t woken_at_ = 0;           // pairs added when sleeping workers were last woken
  // The folders of the pair added last, for the next pair in the same.
  std::shared_ptr<const native::Folder> control_folder_;
  std::shared_ptr<const native::Folder> controlled_folder_;

  std::mutex mutex_;              // guards what follows and the ranges of slots
  std::condition_variable work_;  // a job for the workers, or the end
  std::condition_variable head_done_;  // the pair the owner waits for is done
  std::vector<Slot*> split_;      // pairs with ranges no one has taken
  std::vector<std::unique_ptr<BufferPair>> pool_;  // free, of kReadSize, made when first taken
  std::vector<std::thread> threads_;
  BufferPair own_small_;          // the owner's buffers for small files
};

}  // namespace mirvel
