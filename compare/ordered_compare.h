// Pairs of files compared by a pool of workers, their outcomes taken back
// strictly in list order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compare/file_compare.h"

namespace mirvel {

struct PairPaths {
  std::string control;
  std::string controlled;
  std::string relative;  // what the run shows for the pair
};

// How many files are read at once when the caller does not say: one on a
// spinning disk, where parallel reads cost seeks; else twice the cores, up
// to 32, since cold small files gain from more reads in flight than cores.
unsigned AutomaticJobs(const std::string& control, const std::string& controlled);

// A window of pairs ahead of the caller. With jobs 1 every pair is compared
// on the caller's thread, in order, while it waits for it. With more, jobs
// workers take pairs in list order as they are added, and big files in
// ranges; the workers start only once enough pairs wait, or a big file is
// met, so a small tree pays for no pool. Work past a pair known not to be
// equal is never started; what runs stops when this object goes.
class OrderedComparison {
 public:
  explicit OrderedComparison(unsigned jobs);
  OrderedComparison(const OrderedComparison&) = delete;
  OrderedComparison& operator=(const OrderedComparison&) = delete;
  // Stops all work, closes every file and joins the workers.
  ~OrderedComparison();

  // The window's room; called only from the owner's thread, as are the rest.
  bool Full() const;
  bool Empty() const;
  void Add(PairPaths pair);
  // The first pair of the window, whose outcome TakeHead waits for.
  const PairPaths& Head() const;
  // Bytes of each file of the head pair compared so far, for progress.
  std::uint64_t HeadCompared() const;
  // Waits for the head pair's outcome and takes the pair off the window.
  // Meanwhile the caller's thread works on the head pair when no worker
  // has, and runs pulse between its reads or, waiting, every few ms.
  FileComparison TakeHead(const std::function<void()>& pulse);

 private:
  struct Slot;
  struct Job {
    Slot* slot = nullptr;
    std::uint64_t range = 0;  // the first range also opens the pair
    explicit operator bool() const { return slot != nullptr; }
  };

  std::uint64_t Pending() const;
  Job NextJob(bool head_only);
  void Do(Job job, std::vector<char>& small, const std::function<void()>& pulse);
  void Finish(std::unique_lock<std::mutex>& lock, Slot& slot, std::uint64_t range,
              FileComparison outcome);
  bool Past(const Slot& slot, std::uint64_t range) const;
  void StartWorkers();
  void Work();

  const unsigned workers_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // a job for the workers, or the end
  std::condition_variable head_;  // the head pair is done
  std::deque<std::unique_ptr<Slot>> slots_;
  std::uint64_t head_index_ = 0;   // list position of slots_.front()
  std::uint64_t next_claim_ = 0;   // the first pair no one has taken
  std::vector<Slot*> split_;       // pairs with ranges no one has taken
  std::vector<std::unique_ptr<char[]>> pool_;  // free buffer pairs of kReadSize
  std::vector<char> own_small_;    // the caller's thread's buffers for small files
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> first_unequal_{UINT64_MAX};  // position known not equal
  std::vector<std::thread> threads_;
};

}  // namespace mirvel
