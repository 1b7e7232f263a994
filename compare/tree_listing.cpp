#include "compare/tree_listing.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "compare/exclusions.h"
#include "compare/list_file.h"
#include "compare/system/native_fs.h"
#include "compare/system/paths.h"

namespace mirvel {
namespace {

// A root takes no separator before a name.
std::string Prefix(const std::string& directory) {
  return native::IsRoot(directory) ? directory : directory + kSeparator;
}

// The path below directory for name: one separator between, none after a root.
std::string Below(const std::string& directory, const std::string& name) {
  return Prefix(directory) + name;
}

// Walks a tree depth first on a stack of its own, never on the machine's.
class Walker {
 public:
  Walker(ListWriter& list, const std::string& list_path,
         const std::function<void()>& service_events, const ListingHooks* hooks)
      : list_(list),
        list_path_(list_path),
        service_events_(service_events),
        hooks_(hooks != nullptr ? *hooks : kNoHooks),
        filtered_(hooks_.filters.Any()),
        by_place_(hooks_.filters.ByPlace()) {
    list_name_ = native::PathText(native::SystemPath(list.FreshPath()).filename());
    if (native::Identify(native::PathText(ListFolder(list_path)), list_folder_)) list_name_.clear();
  }

  // Lists the tree at root, whose entries are read and which resolved as
  // resolved.
  std::optional<ListingError> Walk(const std::string& root, native::DirectoryEntries& entries,
                                   const native::ResolvedDirectory& resolved) {
    path_ = root;
    root_size_ = Prefix(root).size();
    paths_trusted_ = entries.id == resolved.id;
    Push(entries, resolved.canonical);
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      if (top.next < top.subdirectories.size()) {
        // A copy: entering grows the stack under top.
        if (auto failure = Enter(native::Subdirectory(top.subdirectories[top.next++]))) {
          return failure;
        }
        continue;
      }
      if (auto failure = WriteFiles(top)) return failure;
      if (!top.canonical.empty() && stack_.size() > 1) {
        listed_.push_back({top.id, std::move(top.canonical), std::string(Relative()),
                           !top.partial});
      }
      const bool partial = top.partial;
      stack_.pop_back();
      if (!stack_.empty()) {
        path_.resize(stack_.back().path_size);
        stack_.back().partial |= partial;
      }
    }
    return std::nullopt;
  }

  // The paths the list could not hold, in list order, once walked.
  std::vector<ListGap> TakeGaps() { return std::move(gaps_); }

 private:
  // A directory on the chain being walked.
  struct Frame {
    std::size_t path_size = 0;  // of path_ while this directory is walked
    native::FileId id;
    std::vector<native::Subdirectory> subdirectories;  // in order
    std::size_t next = 0;                              // the next one to walk
    std::vector<std::string> files;  // in order; kept only without subdirectories
    bool files_later = false;        // holds files to read again after its subtrees
    std::string canonical;  // for the root and a directory reached through a link
    // Something of this folder's subtrees walked so far, or of its own
    // entries, is not listed under this path: left out for its place, or a
    // directory above the walk, met again through a link above it.
    bool partial = false;
  };
  // A tree reached through a link, once listed.
  struct ListedTree {
    native::FileId id;
    std::string canonical;
    std::string relative;  // where it was listed, below the root
    bool whole = true;     // not partial (Frame::partial) when listed
  };
  enum class Decision {
    kEnter,
    kListed,  // listed already: at Verdict::first
    kLoop,    // on the chain: never entered again
    kCannotTell,
  };
  struct Verdict {
    Decision decision = Decision::kEnter;
    std::string first;  // for kListed: the path below the root it was first listed at
    bool whole = true;  // for kListed: all of it is listed there (Frame::partial)
  };

  static void Sort(native::DirectoryEntries& entries) {
    std::sort(entries.subdirectories.begin(), entries.subdirectories.end(),
              [](const native::Subdirectory& a, const native::Subdirectory& b) {
                return native::NameBefore(a.name, b.name);
              });
    std::sort(entries.files.begin(), entries.files.end(), native::NameBefore);
  }

  // The path below the root of the directory at path_, and of its entry name.
  std::string_view Relative() const {
    return path_.size() <= root_size_ ? std::string_view{} : std::string_view(path_).substr(root_size_);
  }
  std::string Relative(const std::string& name) const {
    const std::string_view folder = Relative();
    return folder.empty() ? name : std::string(folder) + kSeparator + name;
  }

  bool LeftOut(const std::string& name, bool folder) const {
    return filtered_ && hooks_.filters.Skips(Relative(name), folder);
  }

  // Puts the directory at path_ on the chain. canonical is given for the
  // root and a directory reached through a link, else empty.
  void Push(native::DirectoryEntries& entries, std::string canonical) {
    const std::size_t subdirectories = entries.subdirectories.size();
    std::erase_if(entries.subdirectories,
                  [this](const native::Subdirectory& sub) { return LeftOut(sub.name, true); });
    Sort(entries);
    Frame frame;
    frame.partial = by_place_ && entries.subdirectories.size() != subdirectories;
    frame.path_size = path_.size();
    frame.id = entries.id;
    frame.subdirectories = std::move(entries.subdirectories);
    frame.canonical = std::move(canonical);
    if (frame.subdirectories.empty()) {
      frame.files = std::move(entries.files);
    } else {
      // Read again after the subtrees: no full list is held across them.
      frame.files_later = !entries.files.empty();
    }
    entries = {};
    stack_.push_back(std::move(frame));
  }

  // Enters the subdirectory sub of the chain's last directory, unless it is
  // reached through a link to a loop, or to a folder already listed that the
  // copy holds the same there as at its first path, or lacks (a record).
  std::optional<ListingError> Enter(const native::Subdirectory sub) {
    const std::size_t parent_size = path_.size();
    path_ = Below(path_, sub.name);
    native::ResolvedDirectory resolved;
    native::DirectoryEntries below;
    if (const std::error_code error = native::ReadDirectory(path_, below)) {
      return ListingError{ListingStep::kReadDirectory, path_, error};
    }
    if (sub.linked) {
      if (const std::error_code error = native::ResolveDirectory(path_, resolved)) {
        return ListingError{ListingStep::kReadDirectory, path_, error};
      }
      // A link that opens another directory than the one at its resolved
      // path (/proc/PID/root, /proc/self/fd/N) proves nothing by that path,
      // nor does any path when the root was such a one.
      const bool faithful = below.id == resolved.id;
      Verdict verdict = Decide(resolved);
      if (verdict.decision != Decision::kEnter && !(faithful && paths_trusted_)) {
        verdict.decision = Decision::kCannotTell;
      }
      if (!faithful) resolved.canonical.clear();  // walked as a real subdirectory
      if (verdict.decision == Decision::kCannotTell) {
        return ListingError{ListingStep::kCannotTellApart, path_, {}};
      }
      if (verdict.decision != Decision::kEnter && !Walked(verdict)) {
        path_.resize(parent_size);
        return std::nullopt;
      }
    }
    const auto same = std::find_if(stack_.begin(), stack_.end(),
                                   [&](const Frame& frame) { return frame.id == below.id; });
    if (!sub.linked && same != stack_.end()) {
      // Met again through a link above it: a loop when the path agrees too.
      const std::size_t index = static_cast<std::size_t>(same - stack_.begin());
      if (!paths_trusted_ ||
          CanonicalOf(stack_.size(), path_.size()) != CanonicalOf(index, same->path_size)) {
        return ListingError{ListingStep::kCannotTellApart, path_, {}};
      }
      stack_.back().partial = true;
      path_.resize(parent_size);
      return std::nullopt;
    }
    if (service_events_) service_events_();
    Push(below, std::move(resolved.canonical));
    return std::nullopt;
  }

  // The resolved path of the directory at path_'s first path_size bytes,
  // which is the chain's index-th (or, at the chain's size, the one about to
  // join it): the path of the nearest directory above it reached through a
  // link, or of the root, and the real names below that.
  std::filesystem::path CanonicalOf(std::size_t index, std::size_t path_size) const {
    std::size_t entry = std::min(index, stack_.size() - 1);
    while (stack_[entry].canonical.empty()) --entry;
    const std::size_t from = stack_[entry].path_size;
    const std::filesystem::path start = native::SystemPath(stack_[entry].canonical);
    const std::filesystem::path below =
        native::SystemPath(path_.substr(from, path_size - from)).relative_path();
    return below.empty() ? start : start / below;
  }

  // Whether a folder link at path_ to a loop or a listed folder is walked all
  // the same: only a listed one the copy holds another folder for, or the
  // same one where its first listing left something out for its place. One
  // the copy lacks is a record of its own.
  bool Walked(const Verdict& verdict) {
    if (verdict.decision != Decision::kListed || !hooks_.linked_copy) return false;
    switch (hooks_.linked_copy(Relative(), verdict.first)) {
      case LinkedCopy::kSame: return !verdict.whole;
      case LinkedCopy::kOther: return true;
      case LinkedCopy::kNothing: break;
    }
    gaps_.push_back({list_.Lines(), path_ + kSeparator, NameFault::kFolderNotInCopy});
    return false;
  }

  // The path below the root for a folder at canonical, which lies within
  // start, a folder listed at relative.
  static std::string ListedAt(const std::filesystem::path& canonical,
                              const std::filesystem::path& start, std::string_view relative) {
    std::string at(relative);
    for (auto name = std::next(canonical.begin(), std::distance(start.begin(), start.end()));
         name != canonical.end(); ++name) {
      if (!at.empty()) at += kSeparator;
      at += native::PathText(*name);
    }
    return at;
  }

  bool OnChain(const native::FileId& id) const {
    return std::any_of(stack_.begin(), stack_.end(),
                       [&](const Frame& frame) { return frame.id == id; });
  }

  // Whether a directory reached through the link child of the chain's last
  // directory is listed already: on the chain, or met earlier by the walk
  // under its resolved path. Proof needs the resolved path; where the
  // directory at that path is known, its identity must agree too.
  //
  // The rule: real directories are always walked; a link is walked, under
  // its own name, unless its target is on the chain (a loop, never walked
  // again) or listed already, in this walk's order: then Walked asks the
  // copy. So each file is listed at least once, and a loop never. A target
  // walked later is listed twice: the copy must hold it under both names. A
  // link farm, /c holding
  //   bin    -> pkgs/tool/bin     pkgs/tool/bin/run, pkgs/tool/notes (real)
  //   share  -> /e/share          /e/share/doc/readme (outside the tree)
  //   z-self -> .                 zdoc -> /e/share/doc     zz -> pkgs/tool
  // is walked bin, pkgs, share, z-self, zdoc, zz and lists
  //   /c/bin/run                  bin: pkgs comes after bin, not walked yet
  //   /c/pkgs/tool/bin/run        pkgs: real, so walked again
  //   /c/pkgs/tool/notes
  //   /c/share/doc/readme         share: outside the tree, not met before
  // z-self is the root on the chain (a loop), zdoc lies in share's target,
  // listed at share/doc, and zz's target sorts before zz in the same run,
  // listed at pkgs/tool: none of the three is walked where the copy holds
  // the same. A target at a listed path but with another identity, or one
  // on the chain by identity but not by path, cannot be told apart.
  Verdict Decide(const native::ResolvedDirectory& target) const {
    namespace fs = std::filesystem;
    const fs::path wanted = native::SystemPath(target.canonical);
    for (const ListedTree& listed : listed_) {
      const fs::path start = native::SystemPath(listed.canonical);
      if (!PathWithin(wanted, start)) continue;
      if (wanted != start || target.id == listed.id) {
        return {Decision::kListed, ListedAt(wanted, start, listed.relative), listed.whole};
      }
      return {Decision::kCannotTell, {}};
    }
    // Each directory reached through a link (the root first) starts a run
    // of real subdirectories on the chain, walked in order from its path.
    for (std::size_t first = 0; first < stack_.size(); ++first) {
      if (stack_[first].canonical.empty()) continue;
      std::size_t last = first;  // the run's deepest directory
      while (last + 1 < stack_.size() && stack_[last + 1].canonical.empty()) ++last;
      const fs::path start = native::SystemPath(stack_[first].canonical);
      if (!PathWithin(wanted, start)) continue;
      // Where the run stands: its deepest directory's path, below the run's
      // start, then the name of that directory's child being walked.
      const std::string walked =
          path_.substr(stack_[first].path_size,
                       (last + 1 < stack_.size() ? stack_[last + 1].path_size : path_.size()) -
                           stack_[first].path_size);
      const fs::path at = native::SystemPath(walked).relative_path();
      auto w = std::next(wanted.begin(), std::distance(start.begin(), start.end()));
      std::size_t depth = first;
      auto a = at.begin();
      for (; w != wanted.end() && a != at.end(); ++w, ++a, ++depth) {
        if (*w != *a) break;
      }
      if (w == wanted.end()) {
        // An ancestor, or the run's start: a loop when it is the same one.
        if (depth <= last) {
          return {stack_[depth].id == target.id ? Decision::kLoop : Decision::kCannotTell, {}};
        }
        continue;
      }
      if (a != at.end() && native::NameBefore(native::PathText(*w), native::PathText(*a))) {
        // Walked before, below the chain's depth-th directory.
        const std::size_t from = stack_[first].path_size;
        const std::string_view run_start =
            from <= root_size_ ? std::string_view{}
                               : std::string_view(path_).substr(root_size_, from - root_size_);
        return {Decision::kListed, ListedAt(wanted, start, run_start), !stack_[depth].partial};
      }
    }
    return {OnChain(target.id) ? Decision::kCannotTell : Decision::kEnter, {}};
  }

  // Writes the files of the chain's last directory, at path_.
  std::optional<ListingError> WriteFiles(Frame& frame) {
    if (frame.files_later) {
      native::DirectoryEntries again;
      if (const std::error_code error = native::ReadDirectory(path_, again)) {
        return ListingError{ListingStep::kReadDirectory, path_, error};
      }
      if (again.id != frame.id) return ListingError{ListingStep::kDirectoryChanged, path_, {}};
      std::sort(again.files.begin(), again.files.end(), native::NameBefore);
      frame.files = std::move(again.files);
    }
    if (filtered_) {
      const std::size_t files = frame.files.size();
      std::erase_if(frame.files, [this](const std::string& name) { return LeftOut(name, false); });
      frame.partial |= by_place_ && frame.files.size() != files;
    }
    const bool holds_list = frame.id == list_folder_;
    const std::string prefix = Prefix(path_);
    for (const std::string& name : frame.files) {
      const std::string line = prefix + name;
      if (holds_list && name == list_name_) return ListingError{ListingStep::kListInTree, line, {}};
      NameFault fault = NameFault::kNone;
      if (const std::error_code error = list_.Write(line, fault)) {
        return ListingError{ListingStep::kWriteList, list_path_, error};
      }
      if (fault != NameFault::kNone) gaps_.push_back({list_.Lines(), line, fault});
    }
    if (hooks_.folder_done) {
      const std::uint64_t entries = list_.Lines() + gaps_.size();
      if (auto failure =
              hooks_.folder_done({Relative(), frame.subdirectories, frame.files, entries})) {
        return failure;
      }
    }
    frame.files = {};
    return std::nullopt;
  }

  ListWriter& list_;
  const std::string& list_path_;
  const std::function<void()>& service_events_;
  static inline const ListingHooks kNoHooks{};
  const ListingHooks& hooks_;
  const bool filtered_;  // some filter is given
  const bool by_place_;  // one may leave a path out for its place
  std::size_t root_size_ = 0;  // of path_'s part that is the root and its separator
  native::FileId list_folder_;
  std::string list_name_;  // the fresh file's; empty when the list's folder is unknown
  std::string path_;       // of the chain's last directory, as the list names it
  std::vector<Frame> stack_;
  std::vector<ListedTree> listed_;  // trees reached through links, listed
  bool paths_trusted_ = true;  // whether the root is the directory at its resolved path
  std::vector<ListGap> gaps_;  // the paths the list could not hold, in list order
};

}  // namespace

RootPassOver::RootPassOver(const std::vector<std::string>& names) {
  for (const std::string& name : names) names_.push_back(native::FoldCase(name));
}

bool RootPassOver::PassesOver(std::string_view relative) {
  if (names_.empty() || relative.find(kSeparator) != std::string_view::npos) return false;
  if (std::find(names_.begin(), names_.end(), native::FoldCase(relative)) == names_.end()) {
    return false;
  }
  if (std::find(met_.begin(), met_.end(), relative) == met_.end()) met_.emplace_back(relative);
  return true;
}

bool ListingFilters::Any() const {
  return own_file || (root != nullptr && root->Any()) ||
         (exclusions != nullptr && !exclusions->Empty()) || also;
}

bool ListingFilters::ByPlace() const {
  return exclusions != nullptr && !exclusions->Empty() && exclusions->ByPlace();
}

bool ListingFilters::Skips(std::string_view relative, bool folder) const {
  if (own_file && !folder && relative.ends_with(own_file->name)) {
    const std::size_t before = relative.size() - own_file->name.size();  // where the name begins
    if (before == 0 || relative[before - 1] == kSeparator) {
      const std::string& tree = own_file->tree;
      const std::size_t end = tree.find_last_not_of(kSeparator);
      std::string path = end == std::string::npos ? std::string{} : tree.substr(0, end + 1);
      path += kSeparator;
      path += relative;
      native::FileId seen;
      if (!native::Identify(path, seen) && seen == own_file->id) {
        if (own_file->met != nullptr) *own_file->met = std::move(path);
        return true;
      }
    }
  }
  if (root != nullptr && root->PassesOver(relative)) return true;
  if (exclusions != nullptr && exclusions->Excludes(relative, folder)) {
    if (excluded != nullptr) ++*excluded;
    return true;
  }
  return also && also(relative, folder);
}

std::optional<ListingError> BuildTree(const std::string& root, const std::string& list_path,
                                      const std::function<void()>& service_events,
                                      ListedFile* listed, const ListingHooks* hooks,
                                      ListForm form) {
  std::string directory = root;
  if (!native::IsRoot(directory) && !directory.empty() && directory.back() == kSeparator) {
    directory.pop_back();
  }
  if (service_events) service_events();
  native::DirectoryEntries entries;
  native::ResolvedDirectory resolved;
  std::error_code error = native::ReadDirectory(directory, entries);
  if (!error) error = native::ResolveDirectory(directory, resolved);
  if (error) return ListingError{ListingStep::kOpenRoot, root, error};

  const auto at_path = std::filesystem::symlink_status(native::SystemPath(list_path), error);
  if (std::filesystem::exists(at_path) && !std::filesystem::is_regular_file(at_path)) {
    return ListingError{ListingStep::kListNotAFile, list_path, {}};
  }
  ListWriter list;
  if ((error = list.Create(list_path, form))) {
    return ListingError{ListingStep::kCreateList, list_path, error};
  }
  // A root the list cannot name leaves no line to hold.
  switch (list.Fault(directory)) {
    case NameFault::kNone:
    case NameFault::kFolderNotInCopy: break;
    case NameFault::kLineBreak: return ListingError{ListingStep::kLineBreakInName, root, {}};
    case NameFault::kOutsideCodePage: return ListingError{ListingStep::kNameNotInList, root, {}};
  }
  Walker walker(list, list_path, service_events, hooks);
  if (auto failure = walker.Walk(directory, entries, resolved)) return failure;
  if (listed != nullptr) {
    listed->form = form;
    listed->lines = list.Lines();
    listed->gaps = walker.TakeGaps();
    listed->digest = list.Digest();
    if ((error = list.ReadBack(listed->file)) ||
        (error = native::Identify(list.FreshPath(), listed->id))) {
      return ListingError{ListingStep::kWriteList, list_path, error};
    }
  }
  if ((error = list.Commit())) return ListingError{ListingStep::kWriteList, list_path, error};
  return std::nullopt;
}

}  // namespace mirvel
