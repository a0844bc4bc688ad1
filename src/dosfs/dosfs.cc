#include "dosfs/dosfs.h"

#include <algorithm>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/dos_path.h"

namespace zephanor::dosfs {

namespace dos = core::dos;

namespace {

// The directory part of a DOS path to a file ("" for none) and the file's
// name, refused when it cannot name one file.
std::pair<std::string, std::string> SplitFilePath(const std::string& dosPath) {
  // A device is never opened as a file.
  if (const std::optional<std::string> device = platform::DeviceIn(dosPath)) {
    throw core::DosError(dos::kPathFileAccess, dosPath, *device);
  }
  core::RefuseWildcard(dosPath);
  const std::size_t cut = dosPath.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    throw core::DosError(dos::kBadFileName, "no file name in " + dosPath);
  }
  // Longer than any file system takes one name.
  if (name.size() > 255) throw core::DosError(dos::kBadFileName, "name too long: " + dosPath);
  return {cut == std::string::npos ? "" : dosPath.substr(0, cut + 1), name};
}

// As a path resolves: the name as the host spells it, a missing one in
// lower case.
std::string NameIn(const Directory& directory, const std::string& name) {
  if (const std::optional<std::string> found = directory.Find(name)) return *found;
  // A name missing from a listing cut short is that listing's failure.
  std::vector<std::string> none;
  directory.List(name, none);
  return core::LowerCaseName(name);
}

// The directory and the last name of a host path; nothing for a root.
std::optional<std::pair<std::string, std::string>> SplitHost(std::string host) {
  const char separator = platform::HostSeparator();
  while (host.size() > 1 && host.back() == separator) host.pop_back();
  const std::size_t cut = host.find_last_of(separator);
  if (cut == std::string::npos) return std::pair<std::string, std::string>(".", host);
  if (cut + 1 == host.size()) return std::nullopt;
  return std::pair(cut == 0 ? host.substr(0, 1) : host.substr(0, cut), host.substr(cut + 1));
}

// The identity of what stands at a host path, links not followed; nothing
// when nothing does or it cannot be told.
std::optional<platform::FileIdentity> IdentityAt(const std::string& host) {
  const auto split = SplitHost(host);
  if (!split) return std::nullopt;
  try {
    return platform::OpenHostDirectory(split->first)->Identity(split->second);
  } catch (const core::DosError&) {
    return std::nullopt;
  }
}

}  // namespace

// --- The free functions: a run of their own each ----------------------------

std::string HostPath(const std::string& dosPath) { return RunDirectories().HostPath(dosPath); }

std::string DisplayPath(const std::string& dosPath) {
  return RunDirectories().DisplayPath(dosPath);
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath) {
  return OpenDirectory(dosPath, platform::BatchSync());
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, platform::SyncMethod method) {
  return RunDirectories().OpenDirectory(dosPath, method);
}

FileInDirectory OpenFileDirectory(const std::string& dosPath) {
  return RunDirectories().OpenFileDirectory(dosPath);
}

std::string DosPathOf(const std::string& hostPath) {
  if (hostPath.find('\0') != std::string::npos) {
    throw core::DosError(dos::kBadFileName, "NUL in path");
  }
  const platform::DosSpelling spelling = platform::DosSpellingOf(hostPath);
  if (spelling.fullHostPath.empty()) return spelling.dosPath;
  // Names differing only in case are one DOS name, found exactly first: with
  // "MAIL" beside "Mail", the DOS path of "Mail" would lead to "MAIL".
  const std::optional<platform::FileIdentity> given = IdentityAt(spelling.fullHostPath);
  if (!given) return spelling.dosPath;
  const std::string led = HostPath(spelling.dosPath);
  if (led == spelling.fullHostPath) return spelling.dosPath;
  const std::optional<platform::FileIdentity> there = IdentityAt(led);
  if (!there || there->device != given->device || there->inode != given->inode) {
    throw core::DosError(dos::kPathNotFound, hostPath,
                         "its DOS path " + spelling.dosPath +
                             " leads to a name beside it that differs only in case");
  }
  return spelling.dosPath;
}

// --- The run's directories -----------------------------------------------------

RunDirectories::Looked& RunDirectories::LookInto(const std::string& dir) const {
  for (Looked& l : looked_) {
    if (l.host == dir) return l;
  }
  looked_.push_back({dir, platform::OpenHostDirectory(dir), std::nullopt, std::nullopt});
  return looked_.back();
}

std::string RunDirectories::Entry(const std::string& dir, const std::string& name) const {
  // A directory of the run's own is listed already.
  if (core::SingleFileName(name)) {
    for (const Open& o : open_) {
      if (o.host == dir) {
        if (const std::optional<std::string> found = o.directory->Find(name)) return *found;
        std::vector<std::string> none;
        o.directory->List(name, none);
        return "";
      }
    }
  }
  Looked& l = LookInto(dir);
  const auto probe = [&l](const std::string& host) {
    if (!l.directory) l.directory = platform::OpenHostDirectory(l.host);
    return l.directory->Probe(host);
  };
  const bool listed = l.index.has_value();
  if (!listed) {
    if (const std::optional<platform::HostEntry> exact = probe(name)) return exact->name;
    l.index.emplace();
    l.listingFailure =
        l.directory->List([&index = *l.index](const std::string& entry, platform::EntryKind kind) {
          index.Add(entry, kind);
        });
  }
  if (const DirectoryIndex::Entry* e = l.index->Lookup(name)) return e->name;
  // A listing cut short by an I/O error is that error, not a missing name.
  if (l.listingFailure) throw *l.listingFailure;
  // Made since the listing, by the run itself: its new names are lower case.
  if (listed) {
    if (const std::optional<platform::HostEntry> made = probe(core::LowerCaseName(name)))
      return made->name;
  }
  return "";
}

std::string RunDirectories::HostPath(const std::string& dosPath) const {
  return platform::WalkDosPath(dosPath, [this](const std::string& dir, const std::string& name) {
    return Entry(dir, name);
  });
}

// The host path needs no other form for the user: on Windows it comes
// without the long-path prefix.
std::string RunDirectories::DisplayPath(const std::string& dosPath) const {
  return HostPath(dosPath);
}

std::unique_ptr<Directory> RunDirectories::OpenDirectory(const std::string& dosPath,
                                                         platform::SyncMethod method) const {
  std::string host;
  try {
    host = HostPath(dosPath.empty() ? std::string(".") : dosPath);
  } catch (const core::DosError& e) {
    if (e.code() == dos::kFileNotFound) throw core::DosError(dos::kPathNotFound, e.what());
    throw;
  }
  auto directory = std::make_unique<Directory>(platform::OpenHostDirectory(host), method);
  // Paths through it are resolved by the listing just made.
  if (std::none_of(looked_.begin(), looked_.end(),
                   [&](const Looked& l) { return l.host == host; })) {
    looked_.push_back({host, nullptr, directory->Index(), directory->ListingFailure()});
  }
  return directory;
}

FileInDirectory RunDirectories::OpenFileDirectory(const std::string& dosPath) const {
  const auto [dir, name] = SplitFilePath(dosPath);
  FileInDirectory file;
  try {
    file.directory = OpenDirectory(dir, platform::BatchSync());
  } catch (const core::DosError&) {
    // A missing directory is told as the walk to the file tells it: the
    // directory on the way as the path spells it.
    HostPath(dosPath);
    throw;
  }
  file.name = NameIn(*file.directory, name);
  return file;
}

RunDirectories::File RunDirectories::Place(const std::string& dosPath) {
  const auto [dir, name] = SplitFilePath(dosPath);
  std::string host;
  try {
    host = HostPath(dir.empty() ? "." : dir);
  } catch (const core::DosError&) {
    // Opening it fails as it should.
  }
  for (const Open& o : open_) {
    if (!host.empty() && o.host == host) return {*o.directory, NameIn(*o.directory, name)};
  }
  std::unique_ptr<Directory> opened;
  try {
    opened = host.empty() ? OpenDirectory(dir, platform::BatchSync())
                          : std::make_unique<Directory>(platform::OpenHostDirectory(host),
                                                        platform::BatchSync());
  } catch (const core::DosError&) {
    HostPath(dosPath);
    throw;
  }
  open_.push_back({host, std::move(opened)});
  return {*open_.back().directory, NameIn(*open_.back().directory, name)};
}

}  // namespace zephanor::dosfs
